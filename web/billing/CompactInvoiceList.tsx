import { ReadFailed } from '../foundation/ui/ReadFailed';
import { Plus, SlidersHorizontal } from 'lucide-react';
import { formatInstantDate } from './financeDates';
import {
  FigureCard,
  figureOrDash,
  ListNote,
  useListWindow,
  plainButton,
  primaryButton,
  SearchField,
  type InvoiceListProps,
} from './FinanceUi';
import { formatRupees, formatRupeesWhole } from './formatRupees';
import { InvoiceStatusBadge } from './InvoiceStatusBadge';
import type { InvoiceListRow } from './financeReads';
import { SectionLoader } from '../foundation/ui/Spinner';

// A card with its gap below, as drawn on a phone.
const CARD_HEIGHT = 90;
const idOf = (row: InvoiceListRow) => row.id;

/** The finance page on a narrow screen: the invoices as cards with their three figures. */
export function CompactInvoiceList({
  invoices,
  figures,
  error,
  paging,
  retry,
  loading,
  search,
  onSearchChange,
  canCreate,
  onNewInvoice,
  onOpenInvoice,
}: InvoiceListProps) {
  const list = useListWindow(invoices, idOf, paging, CARD_HEIGHT);
  return (
    <div className="flex flex-col gap-4">
      <div>
        <h1 className="text-xl font-semibold text-ink">Invoices</h1>
        <p className="text-sm text-gray-500">Collections, invoices and the clinic ledger</p>
      </div>
      <div className="flex gap-2">
        <SearchField
          value={search}
          onChange={onSearchChange}
          placeholder="Search by patient name, invoice no., date..."
        />
        <button type="button" className={plainButton} disabled>
          <SlidersHorizontal aria-hidden="true" className="h-4 w-4" /> Filter
        </button>
      </div>
      <div className="grid grid-cols-3 gap-2">
        <FigureCard
          small
          title="Total Amount"
          value={figureOrDash(figures?.billed, formatRupeesWhole)}
        />
        <FigureCard
          small
          title="Paid Amount"
          value={figureOrDash(figures?.collected, formatRupeesWhole)}
          tone="in"
        />
        <FigureCard
          small
          title="Balance Amount"
          value={figureOrDash(figures?.outstanding, formatRupeesWhole)}
          tone="out"
        />
      </div>
      {error && <ReadFailed message="Could not load the invoices." onRetry={retry} />}
      {error && invoices.length === 0 ? null : loading ? (
        <SectionLoader size="line" className="">
          <ListNote title="Loading..." />
        </SectionLoader>
      ) : invoices.length === 0 ? (
        <ListNote title="No invoices found" />
      ) : (
        <ul ref={list.listRef} className="flex flex-col" aria-label="Invoices">
          {list.parts.map((part) => {
            if (part.kind === 'space') {
              return <li key={part.key} aria-hidden="true" style={{ height: part.height }} />;
            }
            const row = invoices[part.index];
            const name = row.patients?.name;
            return (
              <li key={row.id} {...list.itemProps(part.index)} className="pb-2">
                <button
                  type="button"
                  className="flex w-full items-center gap-3 rounded-xl border border-gray-200 bg-white p-3 text-left shadow-sm"
                  onClick={() => onOpenInvoice(row.id)}
                >
                  <span
                    aria-hidden="true"
                    className="flex h-10 w-10 shrink-0 items-center justify-center rounded-full bg-brand-50 font-semibold text-brand-700"
                  >
                    {name ? name.charAt(0).toUpperCase() : '?'}
                  </span>
                  <span className="min-w-0 flex-1">
                    <span className="block truncate font-medium text-ink">{name || 'Unknown'}</span>
                    <span className="block text-xs text-gray-500">
                      {formatInstantDate(row.created_at)}
                    </span>
                    <span className="block truncate text-xs text-gray-500">
                      {row.invoice_number}
                    </span>
                  </span>
                  <span className="flex shrink-0 flex-col items-end gap-1">
                    <span className="text-sm font-semibold text-ink">
                      {formatRupees(row.total_amount)}
                    </span>
                    <InvoiceStatusBadge status={row.status} />
                  </span>
                </button>
              </li>
            );
          })}
          {list.more && <li ref={list.sentinel} className="h-8" aria-hidden="true" />}
        </ul>
      )}
      {canCreate && (
        <button type="button" className={`${primaryButton} justify-center`} onClick={onNewInvoice}>
          <Plus aria-hidden="true" className="h-4 w-4" /> Create Invoice
        </button>
      )}
    </div>
  );
}
