import { PageHeader } from '../foundation/ui/PageHeader';

export function InventoryPage() {
  return <PageHeader title="Inventory" />;
}
