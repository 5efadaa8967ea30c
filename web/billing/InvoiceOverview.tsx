import { lineCells } from './invoiceTotals';
import { usePermissions } from '../foundation/permissions/usePermissions';
import type { InvoiceItemRow, InvoicePaymentRow, InvoiceRow } from './billingRecords';
import { clinicToday } from './financeDates';
import { formatRupees } from './formatRupees';
import { lastPaymentDays, type IssuedAmounts } from './invoiceAmounts';
import { button, Card, createdOn, primary } from './invoiceEditorUi';
import { PaymentRing } from './PaymentRing';
import { StatusBadge } from './InvoiceStatusBadge';
import type { editorStatusLabel } from './statusLabels';

interface InvoiceOverviewProps {
  invoice: InvoiceRow;
  items: readonly InvoiceItemRow[];
  amounts: IssuedAmounts;
  status: ReturnType<typeof editorStatusLabel>;
  lastPayment: InvoicePaymentRow | null;
  /**
   * The draft's running total, 'unknown' while the GST rates it needs are not read; null once
   * the invoice is issued.
   */
  draftTotal: number | 'unknown' | null;
  onRecordPayment(): void;
  onSendInvoice(): void;
}

/** The head of the invoice tab, for a draft and an issued invoice alike. */
export function InvoiceOverview({
  invoice,
  items,
  amounts,
  status,
  lastPayment,
  draftTotal,
  onRecordPayment,
  onSendInvoice,
}: InvoiceOverviewProps) {
  const { can } = usePermissions();
  const isDraft = draftTotal !== null;
  const patient = invoice.patients ?? null;
  const paidOn = lastPayment?.paid_at?.slice(0, 10);
  return (
    <>
      <div>
        <h3 className="text-xl font-semibold">
          Invoice #{invoice.invoice_number}{' '}
          <span className="ml-2 align-middle">
            <StatusBadge {...status} />
          </span>
        </h3>
        <p className="text-sm text-slate-500 dark:text-slate-400">
          Created on {createdOn(invoice.created_at)}
        </p>
      </div>
      <div className="grid grid-cols-2 gap-3">
        <Card
          title="Last payment"
          value={lastPayment ? formatRupees(lastPayment.amount) : 'None yet'}
          note={paidOn ? lastPaymentDays(paidOn, clinicToday()) : 'Nothing collected'}
        />
        {isDraft ? (
          <Card
            title="Draft total"
            value={draftTotal === 'unknown' ? '—' : formatRupees(draftTotal)}
            note="Raised today"
          />
        ) : (
          <Card
            title="Balance due"
            value={formatRupees(amounts.balance)}
            note={amounts.balance > 0 ? 'Outstanding' : 'Settled'}
            alert={amounts.balance > 0}
          />
        )}
      </div>
      <div className="grid gap-3 sm:grid-cols-3">
        <div>
          <h4 className="text-xs font-semibold uppercase text-slate-500 dark:text-slate-400">
            Bill To
          </h4>
          <div className="font-medium">
            {(patient?.name ?? '').charAt(0).toUpperCase()} {patient?.name}
          </div>
          <div className="text-sm text-slate-500 dark:text-slate-400">{patient?.phone}</div>
        </div>
        <div>
          <h4 className="text-xs font-semibold uppercase text-slate-500 dark:text-slate-400">
            Payment Method
          </h4>
          <div className="text-sm">
            {lastPayment?.payment_method ?? 'Set when the first payment is recorded.'}
          </div>
        </div>
        <div>
          <h4 className="text-xs font-semibold uppercase text-slate-500 dark:text-slate-400">
            Payment Summary
          </h4>
          {isDraft ? (
            <p className="text-sm">Nothing owed yet. Issue the invoice to collect against it.</p>
          ) : (
            <div className="space-y-1 text-sm">
              <div className="flex items-center gap-3">
                <PaymentRing paidShare={amounts.paidShare} />
                <div>
                  <div>
                    Paid {amounts.paidShare}% · {formatRupees(amounts.paid)}
                  </div>
                  <div>
                    Balance {100 - amounts.paidShare}% · {formatRupees(amounts.balance)}
                  </div>
                </div>
              </div>
              {amounts.balance > 0 && can('finance', 'write') && (
                <button className={primary} onClick={onRecordPayment}>
                  + Record payment
                </button>
              )}
              <button className={button} onClick={onSendInvoice}>
                Send bill again
              </button>
            </div>
          )}
        </div>
      </div>
      <h4 className="font-semibold">
        Procedure {items.length} item{items.length === 1 ? '' : 's'}
      </h4>
    </>
  );
}

interface InvoiceLinesTableProps {
  items: readonly InvoiceItemRow[];
  /** Given for a draft, whose lines can still be changed. */
  onEdit?(item: InvoiceItemRow): void;
  onRemove?(item: InvoiceItemRow): void;
}

/** The bill's lines; a draft's carry their edit and remove actions. */
export function InvoiceLinesTable({ items, onEdit, onRemove }: InvoiceLinesTableProps) {
  const { can } = usePermissions();
  const isDraft = Boolean(onEdit && onRemove);
  return (
    <div className="overflow-x-auto">
      <table className="w-full text-sm">
        <thead>
          <tr className="text-left text-slate-500 dark:text-slate-400">
            <th>#</th>
            <th>Description</th>
            <th>Tooth/Area</th>
            <th>Qty</th>
            <th>Unit Price</th>
            <th>Total</th>
            {isDraft && <th>Actions</th>}
          </tr>
        </thead>
        <tbody>
          {items.map((item, index) => {
            const cells = lineCells({ qty: item.qty, unitPrice: item.unit_price }, formatRupees);
            return (
              <tr key={item.id} className="border-t dark:border-slate-700">
                <td>{String(index + 1).padStart(2, '0')}</td>
                <td>{item.description}</td>
                <td>{item.tooth_no || '—'}</td>
                <td>{cells.qty}</td>
                <td>{cells.unitPrice}</td>
                <td>{cells.total}</td>
                {isDraft && (
                  <td className="space-x-1 whitespace-nowrap">
                    {can('finance', 'edit') && (
                      <button
                        className="text-violet-600 dark:text-violet-300"
                        onClick={() => onEdit?.(item)}
                      >
                        Edit
                      </button>
                    )}
                    {can('finance', 'delete') && (
                      <button
                        className="text-rose-600 dark:text-rose-400"
                        onClick={() => onRemove?.(item)}
                      >
                        Remove
                      </button>
                    )}
                  </td>
                )}
              </tr>
            );
          })}
        </tbody>
      </table>
      {items.length === 0 && (
        <p className="py-3 text-sm text-slate-500 dark:text-slate-400">
          No line items yet. {isDraft && 'Add the first one above.'}
        </p>
      )}
    </div>
  );
}
