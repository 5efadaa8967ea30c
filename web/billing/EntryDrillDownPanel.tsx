import { X } from 'lucide-react';
import { DRILL_DOWN_PERIODS, type DrillDownPeriod } from './entryDates';
import type { DrillDown } from './drawerEntries';
import { formatRupeesWhole } from './formatRupeesWhole';

/** The breakdown behind a figure card: a panel from the right with its period buttons. */
export function EntryDrillDownPanel({
  drillDown,
  period,
  onPeriodChange,
  onClose,
}: {
  drillDown: DrillDown | null;
  period: DrillDownPeriod;
  onPeriodChange(period: DrillDownPeriod): void;
  onClose(): void;
}) {
  if (!drillDown) return null;
  return (
    <div className="fixed inset-0 z-40">
      <div
        data-testid="drill-down-backdrop"
        className="absolute inset-0 bg-black/40 transition-opacity duration-200 starting:opacity-0"
        onClick={onClose}
      />
      <aside
        role="dialog"
        aria-label={drillDown.title}
        className="absolute inset-y-0 right-0 flex w-full max-w-md flex-col bg-white shadow-xl transition-transform duration-200 starting:translate-x-full"
      >
        <div className="flex items-start justify-between gap-3 border-b border-gray-100 px-5 py-4">
          <div className="min-w-0">
            <h2 className="text-lg font-semibold text-ink">{drillDown.title}</h2>
            <p className="text-2xl font-bold text-ink">{drillDown.totalLabel}</p>
          </div>
          <button
            type="button"
            aria-label="Close"
            onClick={onClose}
            className="rounded-lg p-1 text-gray-400 hover:bg-gray-100 hover:text-gray-700"
          >
            <X aria-hidden="true" className="h-5 w-5" />
          </button>
        </div>
        <div className="flex flex-wrap gap-2 px-5 py-3">
          {DRILL_DOWN_PERIODS.map(({ key, label }) => (
            <button
              key={key}
              type="button"
              aria-pressed={period === key}
              onClick={() => onPeriodChange(key)}
              className={`rounded-full px-3 py-1 text-sm font-medium ${
                period === key ? 'bg-brand-900 text-white' : 'border border-gray-300 text-gray-700'
              }`}
            >
              {label}
            </button>
          ))}
        </div>
        <div className="flex-1 overflow-y-auto px-5 pb-5">
          <h3 className="mb-2 text-sm font-semibold text-ink-muted">{drillDown.listTitle}</h3>
          {drillDown.items.length === 0 ? (
            <p className="text-sm text-ink-muted">Nothing here yet.</p>
          ) : (
            <ul className="divide-y divide-gray-100">
              {drillDown.items.map((item) => (
                <li key={item.key} className="flex items-start justify-between gap-3 py-2">
                  <div className="min-w-0">
                    <p className="truncate text-sm font-medium text-ink">{item.title}</p>
                    <p className="truncate text-xs text-ink-muted">{item.subtitle}</p>
                  </div>
                  <span
                    className={`text-sm font-semibold whitespace-nowrap ${item.amount < 0 ? 'text-red-600' : 'text-ink'}`}
                  >
                    {formatRupeesWhole(item.amount)}
                  </span>
                </li>
              ))}
            </ul>
          )}
        </div>
      </aside>
    </div>
  );
}
