import { ReadFailed } from '../foundation/ui/ReadFailed';
import type { LedgerEntryRow } from './billingRecords';
import { formatTimeOfDay } from './financeDates';
import type { DrillDownKind } from './financeDrillDown';
import type { LedgerTotals } from './financeReads';
import {
  dangerLink,
  EntryDateCell,
  FigureCard,
  figureOrDash,
  FinanceList,
  linkButton,
  own,
  SignedAmount,
  TabToolbar,
  TwoLines,
  type Paging,
} from './FinanceUi';
import { formatRupeesWhole } from './formatRupees';

/** "Ledger": the cash book, every money movement in and out. */
export function LedgerTab({
  rows,
  totals,
  error,
  paging,
  retry,
  loading,
  search,
  onSearchChange,
  canCreate,
  canDelete,
  onExport,
  onAddExpense,
  onOpenInvoice,
  onDelete,
  onDrillDown,
}: {
  rows: readonly LedgerEntryRow[];
  /** Counted by the server; null while unread or unreadable. */
  totals: LedgerTotals | null;
  error: string | null;
  paging: Paging;
  /** Reads again what failed. */
  retry(): void;
  loading: boolean;
  search: string;
  onSearchChange(text: string): void;
  canCreate: boolean;
  canDelete: boolean;
  onExport(): void;
  onAddExpense(): void;
  onOpenInvoice(id: string): void;
  onDelete(id: string): void;
  onDrillDown(kind: DrillDownKind): void;
}) {
  const surplus = (totals?.net ?? 0) >= 0;
  return (
    <div className="flex flex-col gap-4">
      {error && <ReadFailed message="Could not load the cash book." onRetry={retry} />}
      <div className="grid gap-3 sm:grid-cols-3">
        <FigureCard
          title="Money out"
          value={figureOrDash(totals?.moneyOut, formatRupeesWhole)}
          tone="out"
          onOpen={() => onDrillDown('moneyOut')}
        />
        <FigureCard
          title="Money in"
          value={figureOrDash(totals?.moneyIn, formatRupeesWhole)}
          tone="in"
          onOpen={() => onDrillDown('moneyIn')}
        />
        <FigureCard
          title="Net"
          value={figureOrDash(totals?.net, formatRupeesWhole)}
          caption={
            totals && (
              <span
                className={`inline-block rounded-full px-2 py-0.5 font-medium ${
                  surplus
                    ? 'bg-emerald-50 text-emerald-700 dark:bg-emerald-950 dark:text-emerald-300'
                    : 'bg-rose-50 text-rose-700 dark:bg-rose-950 dark:text-rose-300'
                }`}
              >
                {surplus ? 'in surplus' : 'in deficit'}
              </span>
            )
          }
          onOpen={() => onDrillDown('net')}
        />
      </div>
      <TabToolbar
        search={search}
        onSearchChange={onSearchChange}
        onExport={onExport}
        addLabel="Add Expense"
        onAdd={canCreate ? onAddExpense : undefined}
      />
      <FinanceList
        loading={loading}
        error={error}
        paging={paging}
        empty={{ title: 'No ledger entries found.' }}
        label="Ledger"
        head={['Date', 'Entity', 'Description', 'Category', 'In / Out', 'Mode', 'Actions']}
        rows={rows}
        row={(row) => {
          const invoiceId = row.invoice_id;
          return {
            cells: [
              <EntryDateCell entryDate={row.entry_date} under={formatTimeOfDay(row.created_at)} />,
              invoiceId ? (
                <button
                  type="button"
                  className={`${linkButton} text-left`}
                  onClick={() => onOpenInvoice(invoiceId)}
                >
                  {row.entity_name}{' '}
                  <span className="ml-1 rounded bg-brand-50 px-1.5 py-0.5 text-xs text-brand-700">
                    Invoice
                  </span>
                </button>
              ) : (
                <TwoLines top={row.entity_name} under={row.entity_type} />
              ),
              <span className="text-gray-600">{row.description}</span>,
              <span className="inline-block rounded-full bg-gray-100 px-2 py-0.5 text-xs whitespace-nowrap text-gray-700">
                {row.category}
              </span>,
              <SignedAmount direction={row.direction} amount={row.amount} />,
              row.payment_method || '—',
              <div className="flex gap-3 whitespace-nowrap">
                {invoiceId && (
                  <button
                    type="button"
                    className={linkButton}
                    onClick={own(() => onOpenInvoice(invoiceId))}
                  >
                    View Invoice
                  </button>
                )}
                {canDelete && (
                  <button
                    type="button"
                    className={dangerLink}
                    onClick={own(() => onDelete(row.id))}
                  >
                    Delete entry
                  </button>
                )}
              </div>,
            ],
          };
        }}
      />
    </div>
  );
}
