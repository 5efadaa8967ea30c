import type { PatientsPageProps } from '../foundation/shell/pageProps';
import { PageHeader } from '../foundation/ui/PageHeader';

export function PatientsPage(_props: PatientsPageProps) {
  return <PageHeader title="Patients" />;
}
