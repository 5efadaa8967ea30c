import { ReadFailed } from '../foundation/ui/ReadFailed';
import { Eye, MessageCircle, Pencil } from 'lucide-react';
import type { DrillDownKind } from './financeDrillDown';
import { formatInstantDateTime, formatRelativeDays } from './financeDates';
import type { InvoiceListRow } from './financeReads';
import {
  FigureCard,
  figureOrDash,
  FinanceList,
  own,
  TabToolbar,
  type InvoiceListProps,
} from './FinanceUi';
import { formatRupees, formatRupeesWhole } from './formatRupees';
import { InvoiceStatusBadge } from './InvoiceStatusBadge';

/** "All payments": every invoice with what was collected and what is still owed. */
export function AllPaymentsTab({
  invoices,
  figures,
  error,
  paging,
  retry,
  loading,
  search,
  onSearchChange,
  canCreate,
  onExport,
  onNewInvoice,
  onOpenInvoice,
  onQuickSend,
  onDrillDown,
}: InvoiceListProps & {
  onExport(): void;
  onQuickSend(invoice: InvoiceListRow): void;
  onDrillDown(kind: DrillDownKind): void;
}) {
  return (
    <div className="flex flex-col gap-4">
      {error && <ReadFailed message="Could not load the invoices." onRetry={retry} />}
      <div className="grid grid-cols-2 gap-3 lg:grid-cols-4">
        <FigureCard
          title="Collected"
          value={figureOrDash(figures?.collected, formatRupeesWhole)}
          tone="in"
          onOpen={() => onDrillDown('collected')}
        />
        <FigureCard
          title="Outstanding"
          value={figureOrDash(figures?.outstanding, formatRupeesWhole)}
          tone="out"
          onOpen={() => onDrillDown('outstanding')}
        />
        <FigureCard
          title="Total Invoices"
          value={figureOrDash(figures?.count, String)}
          onOpen={() => onDrillDown('totalInvoices')}
        />
        <FigureCard
          title="Paid Invoices"
          value={figureOrDash(figures?.paidCount, String)}
          onOpen={() => onDrillDown('paidInvoices')}
        />
      </div>
      <TabToolbar
        search={search}
        onSearchChange={onSearchChange}
        onExport={onExport}
        addLabel="Add Transaction"
        onAdd={canCreate ? onNewInvoice : undefined}
      />
      <FinanceList
        loading={loading}
        error={error}
        paging={paging}
        empty={{ title: 'No invoices found.' }}
        label="Invoices"
        head={[
          'Invoice / Patient ID',
          'Patient',
          'Work Done',
          'Amount',
          'Status',
          'Date & Time',
          'Action',
        ]}
        rows={invoices}
        row={(row) => {
          const paid = row.status === 'paid';
          return {
            onClick: () => onOpenInvoice(row.id),
            cells: [
              <>
                <div className="font-medium whitespace-nowrap text-ink">{row.invoice_number}</div>
                <div className="text-xs text-gray-500">
                  Patient #{(row.patient_id ?? '').slice(0, 6)}
                </div>
              </>,
              <>
                <div className="text-ink">{row.patients?.name || 'Unknown'}</div>
                <div className="text-xs text-gray-500">{row.patients?.phone}</div>
              </>,
              <span className="text-gray-600">{row.work_done || '—'}</span>,
              <span className="font-semibold whitespace-nowrap text-ink">
                {formatRupees(row.total_amount)}
              </span>,
              <InvoiceStatusBadge status={row.status} />,
              <>
                <div className="whitespace-nowrap text-ink">
                  {formatRelativeDays(row.created_at)}
                </div>
                <div className="text-xs whitespace-nowrap text-gray-500">
                  {formatInstantDateTime(row.created_at)}
                </div>
              </>,
              <div className="flex gap-1">
                <button
                  type="button"
                  title={paid ? 'View invoice' : 'Edit invoice'}
                  aria-label={paid ? 'View invoice' : 'Edit invoice'}
                  className="rounded-lg p-1.5 text-gray-500 hover:bg-gray-100 hover:text-brand-600"
                  onClick={own(() => onOpenInvoice(row.id))}
                >
                  {paid ? (
                    <Eye aria-hidden="true" className="h-4 w-4" />
                  ) : (
                    <Pencil aria-hidden="true" className="h-4 w-4" />
                  )}
                </button>
                <button
                  type="button"
                  title="Send on WhatsApp"
                  aria-label="Send on WhatsApp"
                  className="rounded-lg p-1.5 text-gray-500 hover:bg-gray-100 hover:text-emerald-600"
                  onClick={own(() => onQuickSend(row))}
                >
                  <MessageCircle aria-hidden="true" className="h-4 w-4" />
                </button>
              </div>,
            ],
          };
        }}
      />
    </div>
  );
}
