import { useCallback, useEffect, useState, type ReactNode } from 'react';
import { attendanceDayKey } from '../foundation/attendance/attendanceDay';
import { backendClient } from '../foundation/backend/backendClient';
import { useCurrentClinic } from '../foundation/clinic/useCurrentClinic';
import type { FinancePageProps } from '../foundation/shell/pageProps';
import { useConfirm } from '../foundation/ui/ConfirmProvider';
import { PageHeader } from '../foundation/ui/PageHeader';
import { useToast } from '../foundation/ui/ToastProvider';
import type { InvoiceRow, LedgerEntryRow } from './billingRecords';
import { dayCollection, ledgerTotals } from './financeFigures';
import { formatRupees } from './formatRupees';
import { InvoiceEditor } from './InvoiceEditor';
import { readAmount, sumMoney, toAmount } from './money';
import { financeStatusLabel } from './statusLabels';

type Tab = 'today' | 'payments' | 'ledger';
const TABS: { key: Tab; label: string }[] = [
  { key: 'today', label: "Today's Collection" },
  { key: 'payments', label: 'All payments' },
  { key: 'ledger', label: 'Ledger' },
];

const contains = (value: string | null | undefined, search: string) =>
  (value ?? '').toLowerCase().includes(search.toLowerCase());

/** The clinic's money screen: the day's collection, every invoice and the cash book. */
export function FinancePage({ openNewInvoiceOnMount, onOpenedNewInvoice }: FinancePageProps) {
  const { clinicId } = useCurrentClinic();
  const { showToast } = useToast();
  const confirm = useConfirm();
  const [tab, setTab] = useState<Tab>('today');
  const [search, setSearch] = useState('');
  const [day, setDay] = useState(() => attendanceDayKey());
  const [invoices, setInvoices] = useState<InvoiceRow[]>([]);
  const [ledger, setLedger] = useState<LedgerEntryRow[]>([]);
  const [loading, setLoading] = useState(true);
  const [editor, setEditor] = useState<{ invoiceId: string | null } | null>(null);

  const reload = useCallback(async () => {
    if (!clinicId) return;
    const [i, l] = await Promise.all([
      backendClient
        .from<InvoiceRow>('invoices')
        .select('*, patients(name, phone)')
        .order('created_at', { ascending: false }),
      backendClient
        .from<LedgerEntryRow>('ledger_entries')
        .select('*')
        .order('created_at', { ascending: false }),
    ]);
    setInvoices(i.data ?? []);
    setLedger(l.data ?? []);
    setLoading(false);
  }, [clinicId]);

  useEffect(() => {
    void reload();
  }, [reload]);

  useEffect(() => {
    if (!openNewInvoiceOnMount) return;
    setEditor({ invoiceId: null });
    onOpenedNewInvoice?.();
  }, [openNewInvoiceOnMount, onOpenedNewInvoice]);

  const collection = dayCollection(ledger, day);
  const totals = ledgerTotals(ledger);
  const shownInvoices = invoices.filter(
    (row) => contains(row.patients?.name, search) || contains(row.invoice_number, search),
  );
  const shownLedger = ledger.filter((row) => contains(row.entity_name, search));
  const shownCollection = collection.rows.filter((row) => contains(row.entity_name, search));

  const deleteEntry = async (id: string) => {
    if (!(await confirm('Are you sure you want to delete this ledger entry?'))) return;
    const { error } = await backendClient.from('ledger_entries').delete().eq('id', id);
    if (error) {
      showToast(`Could not delete entry: ${error.message}`, 'error');
      return;
    }
    showToast('Entry deleted successfully.', 'success');
    await reload();
  };

  const card = (title: string, value: string) => (
    <div className="rounded-xl border border-slate-200 p-4 dark:border-slate-700">
      <div className="text-xs text-slate-500">{title}</div>
      <div className="text-xl font-semibold">{value}</div>
    </div>
  );
  const tabButton = 'rounded-lg px-3 py-2 text-sm font-medium';
  const input =
    'rounded-lg border border-slate-300 bg-white px-3 py-2 text-sm dark:border-slate-600 dark:bg-slate-800';

  return (
    <div className="space-y-4 p-4 text-slate-900 dark:text-slate-100">
      <PageHeader
        title="Finance"
        subtitle="Collections, invoices and the clinic ledger"
        onRefresh={() => void reload()}
      />
      <div className="flex flex-wrap items-center gap-2">
        {TABS.map(({ key, label }) => (
          <button
            key={key}
            className={`${tabButton} ${tab === key ? 'bg-violet-600 text-white' : 'border border-slate-300 dark:border-slate-600'}`}
            onClick={() => setTab(key)}
          >
            {label}
          </button>
        ))}
      </div>
      <div className="flex flex-wrap gap-2">
        <input
          className={input}
          placeholder="Search transactions..."
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
        {tab === 'today' && (
          <input
            className={input}
            type="date"
            aria-label="Day"
            value={day}
            onChange={(e) => setDay(e.target.value)}
          />
        )}
        <button
          className={`${tabButton} bg-violet-600 text-white`}
          onClick={() => setEditor({ invoiceId: null })}
        >
          Add Transaction
        </button>
      </div>
      {tab === 'today' && (
        <>
          <div className="grid gap-3 sm:grid-cols-3">
            {card('Cash Collection', formatRupees(collection.cash))}
            {card('Online Collection', formatRupees(collection.online))}
            {card('Total Collected', formatRupees(collection.total))}
          </div>
          {loading ? (
            <p>Loading...</p>
          ) : shownCollection.length === 0 ? (
            <div>
              <p className="font-medium">No payments collected today</p>
              <p className="text-sm text-slate-500">
                Payments you record today, including part payments, show up here.
              </p>
            </div>
          ) : (
            <Table
              head={['Entity', 'Description', 'Method', 'Amount']}
              rows={shownCollection.map((row) => ({
                key: row.id,
                onClick: row.invoice_id
                  ? () => setEditor({ invoiceId: row.invoice_id! })
                  : undefined,
                cells: [
                  row.entity_name,
                  row.description,
                  row.payment_method,
                  <span className="text-emerald-600">{formatRupees(row.amount)}</span>,
                ],
              }))}
            />
          )}
        </>
      )}
      {tab === 'payments' && (
        <>
          <div className="grid gap-3 sm:grid-cols-4">
            {card(
              'Collected',
              formatRupees(toAmount(sumMoney(invoices.map((row) => row.paid_amount)))),
            )}
            {card(
              'Outstanding',
              formatRupees(
                toAmount(
                  sumMoney(invoices.map((row) => row.total_amount)).minus(
                    sumMoney(invoices.map((row) => row.paid_amount)),
                  ),
                ),
              ),
            )}
            {card('Total Invoices', String(invoices.length))}
            {card('Paid Invoices', String(invoices.filter((row) => row.status === 'paid').length))}
          </div>
          {loading ? (
            <p>Loading...</p>
          ) : shownInvoices.length === 0 ? (
            <p>No invoices found.</p>
          ) : (
            <Table
              head={['Invoice / Patient ID', 'Patient', 'Amount', 'Status']}
              rows={shownInvoices.map((row) => ({
                key: row.id,
                onClick: () => setEditor({ invoiceId: row.id }),
                cells: [
                  <>
                    <div>{row.invoice_number}</div>
                    <div className="text-xs text-slate-500">
                      Patient #{row.patient_id.slice(0, 6)}
                    </div>
                  </>,
                  <>
                    <div>{row.patients?.name || 'Unknown'}</div>
                    <div className="text-xs text-slate-500">{row.patients?.phone}</div>
                  </>,
                  formatRupees(readAmount(row.total_amount)),
                  financeStatusLabel(row.status).label,
                ],
              }))}
            />
          )}
        </>
      )}
      {tab === 'ledger' && (
        <>
          <div className="grid gap-3 sm:grid-cols-3">
            {card('Money out', formatRupees(totals.moneyOut))}
            {card('Money in', formatRupees(totals.moneyIn))}
            {card(
              'Net',
              `${formatRupees(totals.net)} ${totals.net >= 0 ? 'in surplus' : 'in deficit'}`,
            )}
          </div>
          {loading ? (
            <p>Loading...</p>
          ) : shownLedger.length === 0 ? (
            <p>No ledger entries found.</p>
          ) : (
            <Table
              head={['Date', 'Entity', 'Description', 'Category', 'In / Out', 'Mode', 'Actions']}
              rows={shownLedger.map((row) => ({
                key: row.id,
                cells: [
                  new Date(`${row.entry_date}T00:00:00`).toLocaleDateString('en-GB', {
                    day: '2-digit',
                    month: 'short',
                    year: 'numeric',
                  }),
                  row.entity_name,
                  row.description,
                  row.category,
                  <span className={row.direction === 'in' ? 'text-emerald-600' : 'text-rose-600'}>
                    {row.direction === 'in' ? '+' : '-'}
                    {formatRupees(row.amount)}
                  </span>,
                  row.payment_method || '—',
                  <span className="space-x-2 whitespace-nowrap">
                    {row.invoice_id && (
                      <button
                        className="text-violet-600"
                        onClick={() => setEditor({ invoiceId: row.invoice_id! })}
                      >
                        View Invoice
                      </button>
                    )}
                    <button className="text-rose-600" onClick={() => deleteEntry(row.id)}>
                      Delete entry
                    </button>
                  </span>,
                ],
              }))}
            />
          )}
        </>
      )}
      <InvoiceEditor
        open={editor !== null}
        invoiceId={editor?.invoiceId ?? null}
        onClose={() => setEditor(null)}
        onSaved={() => void reload()}
      />
    </div>
  );
}

interface TableRow {
  key: string;
  onClick?(): void;
  cells: ReactNode[];
}

function Table({ head, rows }: { head: string[]; rows: TableRow[] }) {
  return (
    <div className="overflow-x-auto">
      <table className="w-full text-sm">
        <thead>
          <tr className="text-left text-slate-500">
            {head.map((title) => (
              <th key={title}>{title}</th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map((row) => (
            <tr
              key={row.key}
              className={`border-t dark:border-slate-700 ${row.onClick ? 'cursor-pointer' : ''}`}
              onClick={row.onClick}
            >
              {row.cells.map((cell, index) => (
                <td key={index}>{cell}</td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
