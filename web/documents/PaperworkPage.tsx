import { PageHeader } from '../foundation/ui/PageHeader';

export function PaperworkPage() {
  return <PageHeader title="Paperwork" />;
}
