import { amountOwed } from '../billing/amountOwed';
import { amount, paddedDate } from './profileFormat';
import {
  billingTotals,
  daysSince,
  filterInvoices,
  invoiceStatusLabel,
  oldestWithBalance,
  rupees,
  type InvoiceStatusFilter,
  type ProfileInvoice,
  type SortOrder,
} from './profileRecords';
import { BUTTON, Card, Chip, INPUT, Loading, MUTED, PRIMARY_BUTTON, type Tone } from './profileUi';

export interface BillingChoices {
  search: string;
  status: InvoiceStatusFilter;
  order: SortOrder;
}

export interface BillingTabProps {
  invoices: readonly ProfileInvoice[];
  loading: boolean;
  now: Date;
  choices: BillingChoices;
  onChoicesChange(choices: BillingChoices): void;
  /** Null without the right to raise an invoice. */
  onNewInvoice: (() => void) | null;
  onOpenInvoice(invoice: ProfileInvoice): void;
  /** Opens the editor at the payment step on this invoice; null without the right to record one. */
  onRecordPayment: ((invoice: ProfileInvoice) => void) | null;
  onSendReminder(invoice: ProfileInvoice): void;
  onSendInvoice(): void;
  onPrintStatement(): void;
}

const STATUS_TONES: Record<ReturnType<typeof invoiceStatusLabel>, Tone> = {
  Paid: 'green',
  Draft: 'grey',
  Partial: 'amber',
  Unpaid: 'amber',
};

function Row({ label, value }: { label: string; value: string }) {
  return (
    <div className="flex justify-between gap-2 py-1 text-sm">
      <span className="text-ink-muted">{label}</span>
      <span className="font-semibold text-ink dark:text-white">{value}</span>
    </div>
  );
}

export function BillingTab(props: BillingTabProps) {
  const { invoices, loading, now, choices, onChoicesChange } = props;
  const shown = filterInvoices(invoices, choices.search, choices.status, choices.order);
  const totals = billingTotals(invoices);
  const oldest = oldestWithBalance(invoices);
  return (
    <div className="grid gap-4 lg:grid-cols-3">
      <section
        aria-label="All Invoices"
        className="min-w-0 space-y-3 rounded-2xl border border-gray-200 bg-white p-4 lg:col-span-2 dark:border-slate-800 dark:bg-slate-900"
      >
        <div className="flex flex-wrap items-start justify-between gap-2">
          <div>
            <h2 className="text-sm font-semibold text-ink dark:text-white">
              All Invoices <span className="text-ink-muted">({invoices.length})</span>
            </h2>
            <p className={MUTED}>Bills raised for this patient</p>
          </div>
          {props.onNewInvoice && (
            <button type="button" className={PRIMARY_BUTTON} onClick={props.onNewInvoice}>
              New Invoice
            </button>
          )}
        </div>
        {invoices.length > 0 && (
          <div className="flex flex-wrap gap-2">
            <input
              type="search"
              aria-label="Search invoices"
              placeholder="Search by invoice number..."
              value={choices.search}
              onChange={(event) => onChoicesChange({ ...choices, search: event.target.value })}
              className={`${INPUT} w-full min-w-0 sm:w-auto sm:flex-1`}
            />
            <select
              aria-label="Invoice status"
              value={choices.status}
              onChange={(event) =>
                onChoicesChange({ ...choices, status: event.target.value as InvoiceStatusFilter })
              }
              className={INPUT}
            >
              <option value="all">All invoices</option>
              <option value="draft">Draft</option>
              <option value="pending">Unpaid</option>
              <option value="partial">Partial</option>
              <option value="paid">Paid</option>
            </select>
            <select
              aria-label="Invoice order"
              value={choices.order}
              onChange={(event) =>
                onChoicesChange({ ...choices, order: event.target.value as SortOrder })
              }
              className={INPUT}
            >
              <option value="newest">Sort: Newest first</option>
              <option value="oldest">Sort: Oldest first</option>
            </select>
          </div>
        )}
        {loading ? (
          <Loading />
        ) : invoices.length === 0 ? (
          <div className="py-8 text-center">
            <span className="mx-auto flex h-10 w-10 items-center justify-center rounded-full bg-gray-100 text-lg font-bold text-ink-muted dark:bg-slate-800">
              ₹
            </span>
            <p className="mt-2 font-medium text-ink dark:text-white">No invoices yet</p>
            <p className={MUTED}>Bills raised for this patient will show up here.</p>
          </div>
        ) : shown.length === 0 ? (
          <p className={MUTED}>No invoices match this search/filter.</p>
        ) : (
          <div className="overflow-x-auto">
            <table className="w-full text-left text-sm">
              <thead className="text-xs uppercase text-ink-muted">
                <tr>
                  <th className="py-2 pr-3">Invoice #</th>
                  <th className="py-2 pr-3">Date</th>
                  <th className="py-2 pr-3">Status</th>
                  <th className="py-2 pr-3 text-right">Amount</th>
                  <th className="py-2 text-right">Due</th>
                </tr>
              </thead>
              <tbody className="divide-y divide-gray-100 dark:divide-slate-800">
                {shown.map((invoice) => {
                  const label = invoiceStatusLabel(invoice.status);
                  return (
                    <tr
                      key={invoice.id}
                      onClick={() => props.onOpenInvoice(invoice)}
                      className="cursor-pointer text-ink hover:bg-gray-50 dark:text-white dark:hover:bg-slate-800"
                    >
                      <td className="whitespace-nowrap py-2 pr-3 font-medium">
                        <button
                          type="button"
                          className="font-medium hover:underline"
                          onClick={(event) => {
                            event.stopPropagation();
                            props.onOpenInvoice(invoice);
                          }}
                        >
                          {invoice.invoice_number}
                        </button>
                      </td>
                      <td className="whitespace-nowrap py-2 pr-3">
                        {invoice.created_at
                          ? new Date(invoice.created_at).toLocaleDateString()
                          : '—'}
                      </td>
                      <td className="py-2 pr-3">
                        <Chip tone={STATUS_TONES[label]}>{label}</Chip>
                      </td>
                      <td className="py-2 pr-3 text-right">
                        {amount(rupees(invoice.total_amount))}
                      </td>
                      <td className="py-2 text-right text-red-600 dark:text-red-400">
                        {amount(amountOwed(invoice))}
                      </td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          </div>
        )}
      </section>
      <div className="space-y-4">
        <Card title="Payment Summary">
          <Row label="Total invoiced" value={amount(totals.billed)} />
          <Row label="Total paid" value={amount(totals.paid)} />
          <Row label="Total due" value={amount(totals.due)} />
          {props.onRecordPayment && (
            <button
              type="button"
              className={`${PRIMARY_BUTTON} mt-3 w-full`}
              disabled={!oldest}
              onClick={() => oldest && props.onRecordPayment?.(oldest)}
            >
              Record payment
            </button>
          )}
        </Card>
        {oldest && (
          <Card title="Outstanding">
            <Row label="Amount due" value={amount(totals.due)} />
            <Row
              label="Due since"
              value={`${paddedDate(oldest.created_at)} (${daysSince(oldest.created_at, now)}d)`}
            />
            <Row label="Oldest invoice" value={oldest.invoice_number ?? '—'} />
            <button
              type="button"
              className={`${BUTTON} mt-3 w-full`}
              onClick={() => props.onSendReminder(oldest)}
            >
              Send reminder
            </button>
          </Card>
        )}
        <Card title="Quick Actions">
          <div className="flex flex-wrap gap-2">
            <button type="button" className={BUTTON} onClick={props.onSendInvoice}>
              Send invoice
            </button>
            <button type="button" className={BUTTON} onClick={props.onPrintStatement}>
              Print statement
            </button>
          </div>
        </Card>
      </div>
    </div>
  );
}
