import { ReadFailed } from '../foundation/ui/ReadFailed';
import { Download, Plus, Search } from 'lucide-react';
import { useCallback, useEffect, useRef, type ReactNode } from 'react';
import type { LedgerDirection } from './billingRecords';
import { formatCalendarDate } from './financeDates';
import type { InvoiceListRow } from './financeReads';
import { formatRupees } from './formatRupees';
import { SpaceRow } from '../foundation/ui/SpaceRow';
import { SectionLoader } from '../foundation/ui/Spinner';
import { useRowWindow } from '../foundation/ui/useRowWindow';

export const primaryButton =
  'inline-flex items-center gap-1.5 rounded-lg bg-brand-600 px-3 py-2 text-sm font-semibold text-white hover:bg-brand-700 disabled:opacity-50';
export const plainButton =
  'inline-flex items-center gap-1.5 rounded-lg border border-gray-300 bg-white px-3 py-2 text-sm font-medium text-gray-700 hover:bg-gray-50 disabled:opacity-50';
export const linkButton = 'text-sm font-medium text-brand-600 hover:underline';
export const dangerLink = 'text-sm font-medium text-red-600 hover:underline dark:text-red-400';
export const moneyIn = 'text-emerald-700 dark:text-emerald-400';
export const moneyOut = 'text-red-700 dark:text-red-400';
export const fieldControl =
  'w-full rounded-lg border border-gray-300 bg-white px-3 py-2 text-sm text-ink focus:border-brand-500 focus:ring-2 focus:ring-brand-100 focus:outline-none';

/** A list read a page at a time: the next page is asked for as its end scrolls into view. */
export interface Paging {
  complete: boolean;
  onEnd(): void;
}

/** The invoice cards' figures as the server counted them; null while unread or unreadable. */
export interface InvoiceCardFigures {
  collected: number;
  billed: number;
  outstanding: number;
  count: number;
  paidCount: number;
}

/** What the wide and the narrow invoice lists both take from the page. */
export interface InvoiceListProps {
  invoices: readonly InvoiceListRow[];
  figures: InvoiceCardFigures | null;
  /** Why the figures or the list could not be read. */
  error: string | null;
  paging: Paging;
  /** Reads again what failed. */
  retry(): void;
  loading: boolean;
  search: string;
  onSearchChange(text: string): void;
  canCreate: boolean;
  onNewInvoice(): void;
  onOpenInvoice(id: string): void;
}

/** A figure of the page; with `onOpen` a button that opens its breakdown. */
export function FigureCard({
  title,
  value,
  caption,
  tone,
  small,
  onOpen,
}: {
  title: string;
  value: ReactNode;
  caption?: ReactNode;
  tone?: 'in' | 'out';
  /** The narrow layout's three figures side by side. */
  small?: boolean;
  onOpen?(): void;
}) {
  const body = (
    <>
      <div className="text-xs font-medium tracking-wide text-gray-500 uppercase">{title}</div>
      <div
        className={`mt-1 font-semibold break-words ${small ? 'text-base' : 'text-2xl'} ${tone === 'in' ? moneyIn : tone === 'out' ? moneyOut : 'text-ink'}`}
      >
        {value}
      </div>
      {caption && <div className="mt-1 text-xs text-gray-500">{caption}</div>}
    </>
  );
  const frame = `flex flex-col justify-start rounded-xl border border-gray-200 bg-white text-left shadow-sm ${small ? 'p-3' : 'p-4'}`;
  return onOpen ? (
    <button type="button" className={`${frame} hover:border-brand-300`} onClick={onOpen}>
      {body}
    </button>
  ) : (
    <div className={frame}>{body}</div>
  );
}

/** The page's one search text, as each tab labels it. */
export function SearchField({
  value,
  onChange,
  placeholder,
}: {
  value: string;
  onChange(text: string): void;
  placeholder: string;
}) {
  return (
    <label className="relative block min-w-0 flex-1 sm:max-w-xs">
      <span className="sr-only">{placeholder}</span>
      <Search
        aria-hidden="true"
        className="pointer-events-none absolute top-1/2 left-3 h-4 w-4 -translate-y-1/2 text-gray-400"
      />
      <input
        type="search"
        className={`${fieldControl} pl-9`}
        placeholder={placeholder}
        value={value}
        onChange={(event) => onChange(event.target.value)}
      />
    </label>
  );
}

/**
 * A tab's bar over its list: the search, any controls of the tab's own, Export and, where the
 * user may add, the tab's add button.
 */
export function TabToolbar({
  search,
  onSearchChange,
  onExport,
  addLabel,
  onAdd,
  children,
}: {
  search: string;
  onSearchChange(text: string): void;
  onExport(): void;
  addLabel: string;
  /** Left out where the user may not add. */
  onAdd?: () => void;
  children?: ReactNode;
}) {
  return (
    <div className="flex flex-wrap items-center gap-2">
      <SearchField value={search} onChange={onSearchChange} placeholder="Search transactions..." />
      {children}
      <button type="button" className={plainButton} onClick={onExport}>
        <Download aria-hidden="true" className="h-4 w-4" /> Export
      </button>
      {onAdd && (
        <button type="button" className={primaryButton} onClick={onAdd}>
          <Plus aria-hidden="true" className="h-4 w-4" /> {addLabel}
        </button>
      )}
    </div>
  );
}

/** A table cell of two lines: the value and a small grey note under it. */
export function TwoLines({ top, under }: { top: ReactNode; under: ReactNode }) {
  return (
    <>
      <div className="text-ink">{top}</div>
      <div className="text-xs text-gray-500">{under}</div>
    </>
  );
}

/** A row's calendar date (`entry_date`) with a note under it. */
export function EntryDateCell({ entryDate, under }: { entryDate: string; under: ReactNode }) {
  return (
    <TwoLines
      top={<span className="whitespace-nowrap">{formatCalendarDate(entryDate)}</span>}
      under={under}
    />
  );
}

/** A money movement's amount with its sign, green coming in and red going out. */
export function SignedAmount({
  direction,
  amount,
}: {
  direction: LedgerDirection;
  amount: number | string;
}) {
  return (
    <span className={`font-semibold whitespace-nowrap ${direction === 'in' ? moneyIn : moneyOut}`}>
      {direction === 'in' ? '+' : '-'}
      {formatRupees(amount)}
    </span>
  );
}

export interface TableRow {
  onClick?(): void;
  cells: ReactNode[];
}

type FinanceTableProps<R> = {
  head: readonly string[];
  rows: readonly R[];
  row(item: R): TableRow;
  label: string;
  /** Rows read a page at a time: the end of those held asks for more. */
  paging?: Paging;
  /** What tells the rows apart, for rows without an `id`. */
  rowKey?: (item: R) => string;
};

/**
 * The end of a list read a page at a time: a ref for a marker after the last row that asks
 * for the next page whenever it comes within a screen of view.
 */
export function usePageEnd(paging: Paging | undefined) {
  const observer = useRef<IntersectionObserver | null>(null);
  const onEnd = useRef(paging?.onEnd);
  onEnd.current = paging?.onEnd;
  useEffect(() => () => observer.current?.disconnect(), []);
  return useCallback((node: HTMLElement | null) => {
    observer.current?.disconnect();
    observer.current = null;
    if (!node || typeof IntersectionObserver === 'undefined') return;
    observer.current = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) onEnd.current?.();
      },
      { rootMargin: '400px' },
    );
    observer.current.observe(node);
  }, []);
}

/**
 * A long list drawn a window at a time (`estimate`: a row's usual height in pixels): the rows
 * in view and the space of the others, and for a list read in pages the marker at its end.
 */
export function useListWindow<R>(
  rows: readonly R[],
  keyOf: (item: R) => string,
  paging: Paging | undefined,
  estimate: number,
) {
  const more = !!paging && !paging.complete;
  const view = useRowWindow(rows, keyOf, { rowHeight: estimate, complete: !more });
  const pageEnd = usePageEnd(paging);
  // A fresh marker after each page observes again, so an end still in view reads on.
  const sentinel = useCallback((node: HTMLElement | null) => pageEnd(node), [pageEnd, rows]);
  return { ...view, more, sentinel };
}

// A table row of two lines, as most of the finance tables draw.
const TABLE_ROW_HEIGHT = 57;
const idOf = (item: { id: string }) => item.id;

/**
 * A table of many rows, drawn a window at a time as the page scrolls; the rows say their
 * place and, once all are read, the table its count, for a screen reader.
 */
export function FinanceTable<R>({ head, rows, row, label, paging, rowKey }: FinanceTableProps<R>) {
  const keyOf = rowKey ?? (idOf as unknown as (item: R) => string);
  const view = useListWindow(rows, keyOf, paging, TABLE_ROW_HEIGHT);
  return (
    <div className="overflow-x-auto rounded-xl border border-gray-200 bg-white">
      <table className="w-full text-sm" aria-label={label} aria-rowcount={view.rowCount}>
        <thead className="bg-gray-50 text-left text-xs tracking-wide text-gray-500 uppercase">
          <tr aria-rowindex={1}>
            {head.map((title) => (
              <th key={title} scope="col" className="px-3 py-2 font-medium whitespace-nowrap">
                {title}
              </th>
            ))}
          </tr>
        </thead>
        <tbody ref={view.listRef}>
          {view.parts.map((part) => {
            if (part.kind === 'space')
              return <SpaceRow key={part.key} height={part.height} columns={head.length} />;
            const item = rows[part.index];
            const { onClick, cells } = row(item);
            return (
              <tr
                key={keyOf(item)}
                {...view.rowProps(part.index)}
                className={`border-t border-gray-100 align-top ${onClick ? 'cursor-pointer hover:bg-gray-50' : ''}`}
                onClick={onClick}
              >
                {cells.map((cell, index) => (
                  <td key={index} className="px-3 py-2">
                    {cell}
                  </td>
                ))}
              </tr>
            );
          })}
        </tbody>
      </table>
      {view.more && <div ref={view.sentinel} className="h-8" aria-hidden="true" />}
    </div>
  );
}

/**
 * A tab's list: "Loading..." until the first read has answered, `empty` when there are no
 * rows (without it, the table shows its head alone), else the table. A failed read is never
 * drawn as an empty list: it says "Could not load <failure>." here with Try again, or nothing
 * where the tab says it above (no `failure`).
 */
export function FinanceList<R>({
  loading,
  empty,
  error,
  failure,
  ...table
}: FinanceTableProps<R> & {
  loading: boolean;
  empty: { title: string; detail?: string } | null;
  /** Why the list could not be read. */
  error?: string | null;
  /** What the list holds and how to read it again, when this list and not its tab says the failure. */
  failure?: { what: string; onRetry(): void };
}) {
  const said =
    error && failure ? (
      <ReadFailed message={`Could not load ${failure.what}.`} onRetry={failure.onRetry} />
    ) : null;
  if (error && table.rows.length === 0) return said;
  if (loading)
    return (
      <SectionLoader size="line" className="">
        <ListNote title="Loading..." />
      </SectionLoader>
    );
  if (empty && table.rows.length === 0) return <ListNote {...empty} />;
  return (
    <>
      <FinanceTable {...table} />
      {said}
    </>
  );
}

/** A figure's value, or a dash where it could not be read. */
export const figureOrDash = <T,>(value: T | null | undefined, shown: (value: T) => ReactNode) =>
  value === null || value === undefined ? '—' : shown(value);

/** A list's stand-in while it loads or has nothing to show. */
export function ListNote({ title, detail }: { title: string; detail?: string }) {
  return (
    <div className="rounded-xl border border-dashed border-gray-300 bg-white p-8 text-center">
      <p className="font-medium text-ink">{title}</p>
      {detail && <p className="mt-1 text-sm text-gray-500">{detail}</p>}
    </div>
  );
}

/**
 * The end of a finance form: its error line, "Cancel" and the submit button, which reads
 * "Saving..." and stays pressed while `saving`.
 */
export function FormActions({
  error,
  submitLabel,
  saving = false,
  gapAbove = false,
  onCancel,
}: {
  error: string | null;
  submitLabel: string;
  saving?: boolean;
  /** A little room between the fields and the buttons. */
  gapAbove?: boolean;
  onCancel(): void;
}) {
  return (
    <>
      {error && (
        <p role="alert" className="text-sm text-red-700">
          {error}
        </p>
      )}
      <div className={`flex justify-end gap-2${gapAbove ? ' pt-2' : ''}`}>
        <button type="button" className={plainButton} onClick={onCancel}>
          Cancel
        </button>
        <button type="submit" className={primaryButton} disabled={saving}>
          {saving ? 'Saving...' : submitLabel}
        </button>
      </div>
    </>
  );
}

/** Stops a click on a row's own control from also opening the row. */
export const own = (action: () => void) => (event: { stopPropagation(): void }) => {
  event.stopPropagation();
  action();
};
