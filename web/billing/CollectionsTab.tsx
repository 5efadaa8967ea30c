import { useMemo } from 'react';
import type { LedgerEntryRow } from './billingRecords';
import { formatRelativeDays } from './financeDates';
import { dayCollection, loweredTexts, searchRows } from './financeFigures';
import { FigureCard, FinanceList, moneyIn, TabToolbar } from './FinanceUi';
import { formatRupees } from './formatRupees';

/** "Today's Collection": the chosen day's money in, cash and online. */
export function CollectionsTab({
  ledger,
  loading,
  error,
  onRetry,
  day,
  onDayChange,
  search,
  onSearchChange,
  canCreate,
  onExport,
  onNewInvoice,
  onOpenInvoice,
}: {
  ledger: readonly LedgerEntryRow[];
  loading: boolean;
  /** Why the day's money in could not be read; its figures are then not shown. */
  error: string | null;
  /** Reads the day again after a failed read. */
  onRetry(): void;
  day: string;
  onDayChange(day: string): void;
  search: string;
  onSearchChange(text: string): void;
  canCreate: boolean;
  onExport(): void;
  onNewInvoice(): void;
  onOpenInvoice(id: string): void;
}) {
  const collection = useMemo(() => dayCollection(ledger, day), [ledger, day]);
  // The search narrows the list to an entity, as on the other tabs; the figures stay the day's.
  const rows = useMemo(
    () =>
      searchRows(
        collection.rows,
        loweredTexts(collection.rows, (row) => [row.entity_name]),
        search,
      ),
    [collection.rows, search],
  );
  return (
    <div className="flex flex-col gap-4">
      <div className="grid gap-3 sm:grid-cols-3">
        <FigureCard title="Cash Collection" value={error ? '—' : formatRupees(collection.cash)} />
        <FigureCard
          title="Online Collection"
          value={error ? '—' : formatRupees(collection.online)}
        />
        <FigureCard
          title="Total Collected"
          value={error ? '—' : formatRupees(collection.total)}
          tone="in"
        />
      </div>
      <TabToolbar
        search={search}
        onSearchChange={onSearchChange}
        onExport={onExport}
        addLabel="Add Transaction"
        onAdd={canCreate ? onNewInvoice : undefined}
      >
        <input
          type="date"
          aria-label="Collection day"
          className="rounded-lg border border-gray-300 bg-white px-3 py-2 text-sm text-ink"
          value={day}
          onChange={(event) => onDayChange(event.target.value)}
        />
      </TabToolbar>
      <FinanceList
        loading={loading}
        error={error}
        failure={{ what: "the day's collections", onRetry }}
        empty={{
          title: 'No payments collected today',
          detail: 'Payments you record today, including part payments, show up here.',
        }}
        label="Collections"
        head={['Entity', 'Description', 'Method', 'Time', 'Amount']}
        rows={rows}
        row={(row) => ({
          onClick: row.invoice_id ? () => onOpenInvoice(row.invoice_id!) : undefined,
          cells: [
            <span className="font-medium text-ink">{row.entity_name}</span>,
            <span className="text-gray-600">{row.description}</span>,
            row.payment_method,
            <span className="whitespace-nowrap text-gray-500">
              {formatRelativeDays(row.created_at)}
            </span>,
            <span className={`font-semibold whitespace-nowrap ${moneyIn}`}>
              {formatRupees(row.amount)}
            </span>,
          ],
        })}
      />
    </div>
  );
}
