import { useId } from 'react';
import { createPortal } from 'react-dom';
import { CloseButton } from '../foundation/ui/CloseButton';
import type { PettyCashEntryRow } from './billingRecords';
import { FINANCE_PERIODS, type FinancePeriod } from './financeDates';
import type { DrillDownItem, DrillDownKind } from './financeDrillDown';
import { ReadFailed } from '../foundation/ui/ReadFailed';
import { moneyOut, useListWindow } from './FinanceUi';
import { formatRupeesWhole } from './formatRupees';
import { useDrillDown } from './useDrillDown';
import { SectionLoader } from '../foundation/ui/Spinner';

// An item of two lines with its divider.
const ITEM_HEIGHT = 57;
const keyOf = (item: DrillDownItem) => item.key;

/** The breakdown behind a figure card, sliding in from the right over a dimmed page. */
export function DrillDownPanel({
  kind,
  period,
  drawer,
  drawerError,
  onDrawerRetry,
  version,
  onPeriodChange,
  onClose,
}: {
  kind: DrillDownKind;
  period: FinancePeriod;
  /** The drawer's entries, oldest first, for the drawer cards. */
  drawer: readonly PettyCashEntryRow[];
  drawerError: string | null;
  /** Reads the drawer again after a failed read. */
  onDrawerRetry(): void;
  /** Moves on when the page's money changed, so the breakdown reads again. */
  version: number;
  onPeriodChange(period: FinancePeriod): void;
  onClose(): void;
}) {
  const { view, loading, error, paging, retry } = useDrillDown(
    kind,
    period,
    drawer,
    drawerError,
    version,
  );
  const list = useListWindow(view.items, keyOf, paging, ITEM_HEIGHT);
  const listTitle = useId();
  return createPortal(
    <div className="fixed inset-0 z-40">
      <div
        data-testid="drill-down-backdrop"
        className="absolute inset-0 bg-black/40"
        onClick={onClose}
      />
      <aside
        role="dialog"
        aria-modal="true"
        aria-label={view.title}
        className="drill-down-in absolute inset-y-0 right-0 flex w-full max-w-md flex-col bg-white shadow-xl"
      >
        {/* Not a header element: inside the dialog it would be a second banner of the page. */}
        <div className="border-b border-gray-200 px-5 py-4">
          <div className="flex items-start justify-between gap-3">
            <div>
              <h2 className="text-lg font-semibold text-ink">{view.title}</h2>
              {view.totalLabel !== null && (
                <p className="mt-1 text-2xl font-semibold text-ink">
                  {view.totalLabel}
                  {view.totalSubtitle && (
                    <span className="text-sm font-normal text-gray-500">
                      {' '}
                      · {view.totalSubtitle}
                    </span>
                  )}
                </p>
              )}
            </div>
            <CloseButton onClick={onClose} />
          </div>
          <div className="mt-3 flex flex-wrap gap-1.5" role="group" aria-label="Period">
            {FINANCE_PERIODS.map(({ key, label }) => (
              <button
                key={key}
                type="button"
                aria-pressed={period === key}
                onClick={() => onPeriodChange(key)}
                className={`rounded-full px-3 py-1 text-xs font-medium ${
                  period === key
                    ? 'bg-brand-600 text-white'
                    : 'border border-gray-300 text-gray-700 hover:bg-gray-50'
                }`}
              >
                {label}
              </button>
            ))}
          </div>
        </div>
        {/* Focusable, so the keyboard can scroll a long breakdown. */}
        <div
          role="region"
          aria-labelledby={listTitle}
          tabIndex={0}
          className="flex-1 overflow-y-auto px-5 py-4 focus:outline-none focus-visible:ring-2 focus-visible:ring-brand-300 focus-visible:ring-inset"
        >
          <h3
            id={listTitle}
            className="text-xs font-semibold tracking-wide text-gray-500 uppercase"
          >
            {view.listTitle}
          </h3>
          {error && (
            <div className="mt-3">
              <ReadFailed
                message="Could not load this breakdown."
                onRetry={retry ?? onDrawerRetry}
              />
            </div>
          )}
          {view.items.length === 0 ? (
            !error &&
            (loading ? (
              <SectionLoader size="line" className="mt-4 text-sm text-gray-500">
                Loading...
              </SectionLoader>
            ) : (
              <p className="mt-4 text-sm text-gray-500">Nothing here yet.</p>
            ))
          ) : (
            <ul ref={list.listRef} className="mt-2 divide-y divide-gray-100">
              {list.parts.map((part) => {
                if (part.kind === 'space') {
                  return <li key={part.key} aria-hidden="true" style={{ height: part.height }} />;
                }
                const item = view.items[part.index];
                return (
                  <li
                    key={item.key}
                    {...list.itemProps(part.index)}
                    className="flex items-start justify-between gap-3 py-2.5"
                  >
                    <div className="min-w-0">
                      <div className="truncate text-sm font-medium text-ink">{item.title}</div>
                      <div className="truncate text-xs text-gray-500">{item.subtitle}</div>
                    </div>
                    <div
                      className={`shrink-0 text-sm font-semibold ${item.amount < 0 ? moneyOut : 'text-ink'}`}
                    >
                      {formatRupeesWhole(item.amount)}
                    </div>
                  </li>
                );
              })}
            </ul>
          )}
          {list.more && <div ref={list.sentinel} className="h-8" aria-hidden="true" />}
        </div>
      </aside>
    </div>,
    document.body,
  );
}
