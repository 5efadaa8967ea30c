import { PageHeader } from '../foundation/ui/PageHeader';

export function ReportsPage() {
  return <PageHeader title="Reports" />;
}
