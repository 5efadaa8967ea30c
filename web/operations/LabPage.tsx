import { PageHeader } from '../foundation/ui/PageHeader';

export function LabPage() {
  return <PageHeader title="Lab" />;
}
