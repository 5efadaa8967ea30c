import { createPortal } from 'react-dom';
import type { PageKey } from '../../foundation/shell/appPaths';
import { CloseButton } from '../../foundation/ui/CloseButton';
import { SectionLoader } from '../../foundation/ui/Spinner';
import { useRowWindow, type RowWindowView } from '../../foundation/ui/useRowWindow';
import { SHEET_TITLES, type SheetKind, type SheetSelection } from './dashboardFigures';
import { SHEET_PERIODS } from './dashboardPeriods';
import type { SheetView } from './dashboardSheets';
import { MonthBarChart } from './MonthBarChart';
import { ReadFailed } from '../../foundation/ui/ReadFailed';

export interface SheetFooter {
  label: string;
  page: PageKey;
}

export const SHEET_FOOTERS: Readonly<Record<SheetKind, SheetFooter>> = {
  patients: { label: 'View all patients', page: 'patients' },
  appointments: { label: 'View all appointments', page: 'appointments' },
  revenue: { label: 'View in Finance', page: 'finance' },
  outstanding: { label: 'View in Finance', page: 'finance' },
};

/** A row's usual height; each drawn row's own is learnt. */
export const SHEET_ROW_HEIGHT = 56;

const NO_ROWS: SheetView['rows'] = [];
const sheetRowKey = (row: SheetView['rows'][number]) => row.id;

export interface DrillDownSheetProps {
  kind: SheetKind;
  /** null while the sheet's figures are being read. */
  view: SheetView | null;
  /** Why the sheet's last read failed, or null, and the read again. */
  error?: string | null;
  onRetry?(): void;
  /** Whether the list holds rows not read yet, and the read of the next page. */
  more?: boolean;
  onMore?(): void;
  selection: SheetSelection;
  onSelection(selection: SheetSelection): void;
  onClose(): void;
  /** Opens the footer's page; absent when the user may not read it. */
  onOpenPage: ((page: PageKey) => void) | null;
}

export function DrillDownSheet({
  kind,
  view,
  error = null,
  onRetry = () => {},
  more = false,
  onMore = () => {},
  selection,
  onSelection,
  onClose,
  onOpenPage,
}: DrillDownSheetProps) {
  const footer = SHEET_FOOTERS[kind];
  // "All time" may hold years of rows: only those in view are drawn, and the server's next
  // page is read once the rows drawn reach the last one read.
  const list = useRowWindow(view?.rows ?? NO_ROWS, sheetRowKey, {
    rowHeight: SHEET_ROW_HEIGHT,
    onEndReached: more ? onMore : undefined,
    complete: !more,
  });
  return createPortal(
    <div className="fixed inset-0 z-40 flex justify-end">
      <div
        data-testid="sheet-backdrop"
        className="absolute inset-0 bg-black/50"
        onClick={onClose}
      />
      <aside
        role="dialog"
        aria-modal="true"
        aria-label={SHEET_TITLES[kind]}
        className="relative flex h-full w-full max-w-xl flex-col bg-white shadow-xl"
      >
        <div className="flex items-start justify-between gap-3 border-b border-gray-100 px-6 py-4">
          <div>
            <h2 className="text-lg font-semibold text-gray-900">{SHEET_TITLES[kind]}</h2>
            {view && <p className="text-sm text-gray-500">{view.subtitle}</p>}
          </div>
          <CloseButton onClick={onClose} />
        </div>
        <div ref={list.boxRef} className="flex-1 overflow-y-auto px-6 py-4">
          <div className="mb-4 flex flex-wrap gap-2">
            {SHEET_PERIODS.map((period) => {
              const highlighted = selection.bar === null && selection.period === period.key;
              return (
                <button
                  key={period.key}
                  type="button"
                  aria-pressed={highlighted}
                  onClick={() => onSelection({ period: period.key, bar: null })}
                  className={`rounded-full px-3 py-1 text-xs font-medium ${highlighted ? 'bg-brand-900 text-white' : 'bg-gray-100 text-gray-700 hover:bg-gray-200'}`}
                >
                  {period.label}
                </button>
              );
            })}
          </div>
          {error && (
            <ReadFailed
              className="mb-3"
              message={`Could not read this sheet: ${error}`}
              onRetry={onRetry}
            />
          )}
          {!view ? (
            !error && <SectionLoader />
          ) : (
            <>
              <p className="mb-3 text-sm text-gray-700">{view.summary}</p>
              <MonthBarChart
                data={view.series}
                selectedKey={selection.bar}
                onSelect={(bar) => onSelection({ ...selection, bar })}
                format={view.format}
              />
              <p className="mt-1 text-center text-xs text-gray-500">
                Tap a bar to filter the list below
              </p>
              <h3 className="mt-5 mb-2 text-sm font-semibold text-gray-900">{view.listTitle}</h3>
              {view.rows.length === 0 ? (
                <p className="py-6 text-center text-sm text-gray-500">{view.empty}</p>
              ) : (
                <SheetRows rows={view.rows} list={list} />
              )}
            </>
          )}
        </div>
        {onOpenPage && (
          <div className="border-t border-gray-100 px-6 py-4">
            <button
              type="button"
              onClick={() => {
                onClose();
                onOpenPage(footer.page);
              }}
              className="w-full rounded-lg bg-brand-900 px-4 py-2.5 text-sm font-semibold text-white hover:bg-brand-800"
            >
              {footer.label}
            </button>
          </div>
        )}
      </aside>
    </div>,
    document.body,
  );
}

/** The sheet's list: the rows in view, and the space kept for the others. */
function SheetRows({ rows, list }: { rows: SheetView['rows']; list: RowWindowView }) {
  return (
    <ul ref={list.listRef} className="divide-y divide-gray-100">
      {list.parts.map((part) => {
        if (part.kind === 'space')
          return <li key={part.key} aria-hidden="true" style={{ height: part.height }} />;
        const row = rows[part.index];
        return (
          <li
            key={row.id}
            {...list.itemProps(part.index)}
            className="flex items-center gap-3 py-2.5"
          >
            {row.initial !== undefined && (
              <span className="flex h-8 w-8 shrink-0 items-center justify-center rounded-full bg-brand-50 text-sm font-semibold text-brand-700">
                {row.initial}
              </span>
            )}
            <div className="min-w-0 flex-1">
              <p className="truncate text-sm font-medium text-gray-900">{row.title}</p>
              <p className="truncate text-xs text-gray-500">{row.detail}</p>
            </div>
            {row.amount && (
              <span className="text-sm font-semibold text-gray-900">{row.amount}</span>
            )}
          </li>
        );
      })}
    </ul>
  );
}
