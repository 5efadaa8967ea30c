import type { InvoiceRow, LedgerEntryRow, PettyCashEntryRow } from './billingRecords';
import {
  dateInPeriod,
  formatDayMonth,
  instantInPeriod,
  periodStart,
  wholeDaysSince,
  type FinancePeriod,
} from './financeDates';
import { KIND_LABELS } from './drawerEntries';
import { amountOwed } from './amountOwed';
import { formatRupeesWhole } from './formatRupees';
import { readMoney, sumAmounts, toAmount } from './money';

/** The figure cards that open the drill-down panel. */
export type DrillDownKind =
  | 'collected'
  | 'moneyIn'
  | 'moneyOut'
  | 'net'
  | 'outstanding'
  | 'totalInvoices'
  | 'paidInvoices'
  | 'drawer'
  | 'spent'
  | 'toppedUp';

export interface DrillDownItem {
  key: string;
  title: string;
  subtitle: string;
  amount: number;
}

export interface DrillDownView {
  title: string;
  totalLabel: string;
  totalSubtitle: string | null;
  listTitle: string;
  items: DrillDownItem[];
}

export interface DrillDownData {
  invoices: readonly InvoiceRow[];
  /** The cash book, newest first. */
  ledger: readonly LedgerEntryRow[];
  /** The drawer, oldest first. */
  drawer: readonly PettyCashEntryRow[];
}

/** A stored amount as a plain number; numbers as the backend sends them skip the parse. */
const plain = (value: unknown): number =>
  typeof value === 'number' && Number.isFinite(value) ? value : toAmount(readMoney(value));

/** "out" rows count negative; negating a number is exact, so no decimal work is needed here. */
const signedAmount = (row: { direction: string; amount: unknown }) => {
  const amount = plain(row.amount);
  return row.direction === 'out' && amount !== 0 ? -amount : amount;
};

/** The exact sum of the items' amounts. */
const sumOf = (items: readonly DrillDownItem[]) => sumAmounts(items.map((item) => item.amount));

function ledgerView(
  title: string,
  listTitle: string,
  rows: readonly LedgerEntryRow[],
  totalSubtitle: string | null,
): DrillDownView {
  const items = rows.map((row) => ({
    key: row.id,
    title: row.entity_name ?? '',
    subtitle: row.payment_method
      ? `${row.description ?? ''} · ${row.payment_method}`
      : (row.description ?? ''),
    amount: signedAmount(row),
  }));
  return {
    title,
    totalLabel: formatRupeesWhole(sumOf(items)),
    totalSubtitle,
    listTitle,
    items,
  };
}

const patientName = (row: InvoiceRow) => row.patients?.name || 'Unknown';

function invoiceListView(title: string, rows: readonly InvoiceRow[]): DrillDownView {
  const items = rows.map((row) => ({
    key: row.id,
    title: patientName(row),
    subtitle: `${row.invoice_number} · ${formatDayMonth(row.created_at)}`,
    amount: plain(row.total_amount),
  }));
  return {
    title,
    totalLabel: String(items.length),
    totalSubtitle: `${formatRupeesWhole(sumOf(items))} billed`,
    listTitle: 'Invoices',
    items,
  };
}

function drawerView(title: string, rows: readonly PettyCashEntryRow[]): DrillDownView {
  const items = [...rows].reverse().map((row) => ({
    key: row.id,
    title: row.what_for ?? '',
    subtitle: [KIND_LABELS[row.kind] ?? row.kind, row.category].filter(Boolean).join(' · '),
    amount: signedAmount(row),
  }));
  return {
    title,
    totalLabel: formatRupeesWhole(Math.abs(sumOf(items))),
    totalSubtitle: null,
    listTitle: 'Recent entries',
    items,
  };
}

/** What the drill-down panel shows for a card over a period. */
export function buildDrillDown(
  kind: DrillDownKind,
  period: FinancePeriod,
  data: DrillDownData,
  now: Date = new Date(),
): DrillDownView {
  const start = periodStart(period, now);
  const ledger = () => data.ledger.filter((row) => dateInPeriod(row.entry_date, start));
  const invoices = () => data.invoices.filter((row) => instantInPeriod(row.created_at, start));
  const drawer = () => data.drawer.filter((row) => dateInPeriod(row.entry_date, start));
  switch (kind) {
    case 'collected': {
      const billed = sumAmounts(data.invoices.map((row) => row.total_amount));
      return ledgerView(
        'Collected',
        'Recent payments',
        ledger().filter((row) => row.direction === 'in'),
        `of ${formatRupeesWhole(billed)} billed`,
      );
    }
    case 'moneyIn':
      return ledgerView(
        'Money in',
        'Recent payments',
        ledger().filter((row) => row.direction === 'in'),
        null,
      );
    case 'moneyOut':
      return ledgerView(
        'Money out',
        'Recent expenses',
        ledger().filter((row) => row.direction === 'out'),
        null,
      );
    case 'net':
      return ledgerView('Net', 'Recent activity', ledger(), null);
    case 'outstanding': {
      const items = invoices()
        .filter((row) => row.status !== 'paid')
        .reverse()
        .map((row) => ({
          key: row.id,
          title: patientName(row),
          subtitle: `${row.invoice_number} · ${wholeDaysSince(row.created_at, now)} days old`,
          amount: amountOwed(row),
        }));
      const patients = new Set(items.map((item) => item.title)).size;
      return {
        title: 'Outstanding',
        totalLabel: formatRupeesWhole(sumOf(items)),
        totalSubtitle: `${patients} patient${patients === 1 ? '' : 's'}`,
        listTitle: 'Who owes, oldest first',
        items,
      };
    }
    case 'totalInvoices':
      return invoiceListView('Total Invoices', invoices());
    case 'paidInvoices':
      return invoiceListView(
        'Paid Invoices',
        invoices().filter((row) => row.status === 'paid'),
      );
    case 'drawer':
      return drawerView('In the drawer', drawer());
    case 'spent':
      return drawerView(
        'Spent',
        drawer().filter((row) => row.kind === 'spend'),
      );
    case 'toppedUp':
      return drawerView(
        'Topped up',
        drawer().filter((row) => row.kind === 'topup'),
      );
  }
}
