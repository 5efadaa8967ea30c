import type { AppointmentsPageProps } from '../foundation/shell/pageProps';
import { PageHeader } from '../foundation/ui/PageHeader';

export function AppointmentsPage(_props: AppointmentsPageProps) {
  return <PageHeader title="Appointments" />;
}
