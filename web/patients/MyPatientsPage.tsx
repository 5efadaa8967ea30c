import type { MyPatientsPageProps } from '../foundation/shell/pageProps';
import { PageHeader } from '../foundation/ui/PageHeader';

export function MyPatientsPage(_props: MyPatientsPageProps) {
  return <PageHeader title="My Patients" />;
}
