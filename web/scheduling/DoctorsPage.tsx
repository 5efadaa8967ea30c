import { PageHeader } from '../foundation/ui/PageHeader';

export function DoctorsPage() {
  return <PageHeader title="Doctors" />;
}
