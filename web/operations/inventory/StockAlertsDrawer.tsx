import { CloseButton } from '../../foundation/ui/CloseButton';
import { Pill } from '../OperationsUi';
import { stockText, type InventoryItem } from './inventoryModel';
import { needsAttention, stockStatus } from './stockStatus';

export function StockAlertsDrawer({ items, onClose }: { items: InventoryItem[]; onClose(): void }) {
  const alerts = items.filter((item) => needsAttention(item));
  return (
    <div className="fixed inset-0 z-40">
      <div
        className="absolute inset-0 bg-black/40"
        onClick={onClose}
        data-testid="drawer-backdrop"
      />
      <aside
        aria-label="Stock Alerts"
        className="absolute top-0 right-0 flex h-full w-full max-w-sm flex-col bg-white shadow-xl dark:bg-slate-900"
      >
        <div className="flex items-center justify-between border-b border-gray-100 px-5 py-4 dark:border-slate-800">
          <h2 className="text-lg font-semibold text-ink dark:text-white">Stock Alerts</h2>
          <CloseButton
            onClick={onClose}
            className="rounded-lg p-1 text-gray-500 hover:bg-gray-100"
          />
        </div>
        <div className="flex-1 overflow-y-auto px-5 py-4">
          {alerts.length === 0 ? (
            <div className="py-10 text-center">
              <p className="font-semibold text-ink dark:text-white">Everything looks good</p>
              <p className="mt-1 text-sm text-ink-muted">No low stock or expiring items.</p>
            </div>
          ) : (
            <ul className="flex flex-col gap-3">
              {alerts.map((item) => {
                const status = stockStatus(item);
                return (
                  <li
                    key={item.id}
                    className="flex items-center justify-between gap-3 rounded-lg border border-gray-100 p-3 dark:border-slate-800"
                  >
                    <div>
                      <p className="font-medium text-ink dark:text-white">{item.name}</p>
                      <p className="text-xs text-ink-muted">{stockText(item)} in stock</p>
                    </div>
                    <Pill tone={status.colour}>{status.label}</Pill>
                  </li>
                );
              })}
            </ul>
          )}
        </div>
        <div className="border-t border-gray-100 px-5 py-3 dark:border-slate-800">
          <a href="/finance" className="text-sm font-semibold text-brand-700 hover:underline">
            View All Vendors
          </a>
        </div>
      </aside>
    </div>
  );
}
