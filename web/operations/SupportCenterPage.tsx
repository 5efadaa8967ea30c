import { PageHeader } from '../foundation/ui/PageHeader';

export function SupportCenterPage() {
  return <PageHeader title="Support Center" />;
}
