import type { LedgerEntryRow, PettyCashEntryRow } from './billingRecords';
import { dateInPeriod, formatDayMonth, wholeDaysSince, type PeriodStart } from './financeDates';
import { KIND_LABELS } from './drawerEntries';
import type {
  InvoiceFigures,
  InvoiceListRow,
  InvoicePageQuery,
  LedgerPageQuery,
  LedgerTotals,
} from './financeReads';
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
  /** Null where the figure could not be read. */
  totalLabel: string | null;
  totalSubtitle: string | null;
  listTitle: string;
  items: DrillDownItem[];
}

/** "out" rows count negative; negating a number is exact, so no decimal work is needed here. */
const signedAmount = (row: { direction: string; amount: unknown }) => {
  const amount = plain(row.amount);
  return row.direction === 'out' && amount !== 0 ? -amount : amount;
};

/** A stored amount as a plain number; numbers as the backend sends them skip the parse. */
const plain = (value: unknown): number =>
  typeof value === 'number' && Number.isFinite(value) ? value : toAmount(readMoney(value));

/** The exact sum of the items' amounts. */
const sumOf = (items: readonly DrillDownItem[]) => sumAmounts(items.map((item) => item.amount));

/** Which rows a card's list shows: a cash-book or invoice query read in pages, or the drawer. */
export type DrillDownSource =
  | { list: 'ledger'; query: LedgerPageQuery }
  | { list: 'invoices'; query: InvoicePageQuery }
  | { list: 'drawer' };

const LEDGER_KINDS: Partial<Record<DrillDownKind, 'in' | 'out' | null>> = {
  collected: 'in',
  moneyIn: 'in',
  moneyOut: 'out',
  net: null,
};
const INVOICE_FILTERS: Partial<Record<DrillDownKind, 'all' | 'paid' | 'unpaid'>> = {
  outstanding: 'unpaid',
  totalInvoices: 'all',
  paidInvoices: 'paid',
};

/** The rows behind a card over a period (its start; null for all time). */
export function drillDownSource(kind: DrillDownKind, start: PeriodStart | null): DrillDownSource {
  const direction = LEDGER_KINDS[kind];
  if (direction !== undefined) {
    return { list: 'ledger', query: { direction, since: start?.day ?? null } };
  }
  const filter = INVOICE_FILTERS[kind];
  if (filter) {
    return {
      list: 'invoices',
      query: {
        filter,
        since: start ? new Date(start.instant).toISOString() : null,
        // Who owes is listed oldest first; the invoice lists newest first.
        oldestFirst: kind === 'outstanding',
      },
    };
  }
  return { list: 'drawer' };
}

/** The figures a breakdown's header shows, as the server counted them over the period. */
export interface DrillDownFigures {
  /** Over the period's invoices. */
  invoices?: InvoiceFigures;
  /** Over every invoice: what "Collected" is set against. */
  allInvoices?: InvoiceFigures;
  /** Over the period's cash book. */
  ledger?: LedgerTotals;
}

/** What each card's breakdown needs counted: the period's invoices, all of them, the cash book. */
export function figuresNeeded(kind: DrillDownKind): (keyof DrillDownFigures)[] {
  if (kind === 'collected') return ['ledger', 'allInvoices'];
  if (LEDGER_KINDS[kind] !== undefined) return ['ledger'];
  if (INVOICE_FILTERS[kind]) return ['invoices'];
  return [];
}

const patientName = (row: InvoiceListRow) => row.patients?.name || 'Unknown';

export function ledgerItem(row: LedgerEntryRow): DrillDownItem {
  return {
    key: row.id,
    title: row.entity_name ?? '',
    subtitle: row.payment_method
      ? `${row.description ?? ''} · ${row.payment_method}`
      : (row.description ?? ''),
    amount: signedAmount(row),
  };
}

export function invoiceItem(
  kind: DrillDownKind,
  row: InvoiceListRow,
  now: Date = new Date(),
): DrillDownItem {
  if (kind === 'outstanding') {
    return {
      key: row.id,
      title: patientName(row),
      subtitle: `${row.invoice_number} · ${wholeDaysSince(row.created_at, now)} days old`,
      amount: plain(row.owed),
    };
  }
  return {
    key: row.id,
    title: patientName(row),
    subtitle: `${row.invoice_number} · ${formatDayMonth(row.created_at)}`,
    amount: plain(row.total_amount),
  };
}

export type DrillDownHeader = Omit<DrillDownView, 'items'>;

const TITLES: Record<DrillDownKind, [string, string]> = {
  collected: ['Collected', 'Recent payments'],
  moneyIn: ['Money in', 'Recent payments'],
  moneyOut: ['Money out', 'Recent expenses'],
  net: ['Net', 'Recent activity'],
  outstanding: ['Outstanding', 'Who owes, oldest first'],
  totalInvoices: ['Total Invoices', 'Invoices'],
  paidInvoices: ['Paid Invoices', 'Invoices'],
  drawer: ['In the drawer', 'Recent entries'],
  spent: ['Spent', 'Recent entries'],
  toppedUp: ['Topped up', 'Recent entries'],
};

/**
 * A breakdown's header over the server's figures; a figure not read (null total) is shown as
 * no figure at all, never as 0. The outstanding patients are counted by id, so namesakes count
 * as the different patients they are.
 */
export function drillDownHeader(kind: DrillDownKind, figures: DrillDownFigures): DrillDownHeader {
  const [title, listTitle] = TITLES[kind];
  const none = { title, listTitle, totalLabel: null, totalSubtitle: null };
  const { invoices, allInvoices, ledger } = figures;
  switch (kind) {
    case 'collected':
      if (!ledger) return none;
      return {
        ...none,
        totalLabel: formatRupeesWhole(ledger.moneyIn),
        totalSubtitle: allInvoices ? `of ${formatRupeesWhole(allInvoices.billed)} billed` : null,
      };
    case 'moneyIn':
      return ledger ? { ...none, totalLabel: formatRupeesWhole(ledger.moneyIn) } : none;
    case 'moneyOut':
      return ledger ? { ...none, totalLabel: formatRupeesWhole(-ledger.moneyOut) } : none;
    case 'net':
      return ledger ? { ...none, totalLabel: formatRupeesWhole(ledger.net) } : none;
    case 'outstanding': {
      if (!invoices) return none;
      const patients = invoices.owingPatients;
      return {
        ...none,
        totalLabel: formatRupeesWhole(invoices.owed),
        totalSubtitle: `${patients} patient${patients === 1 ? '' : 's'}`,
      };
    }
    case 'totalInvoices':
      return invoices
        ? {
            ...none,
            totalLabel: String(invoices.count),
            totalSubtitle: `${formatRupeesWhole(invoices.billed)} billed`,
          }
        : none;
    case 'paidInvoices':
      return invoices
        ? {
            ...none,
            totalLabel: String(invoices.paidCount),
            totalSubtitle: `${formatRupeesWhole(invoices.paidBilled)} billed`,
          }
        : none;
    default:
      return none;
  }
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

/** A drawer card's breakdown, counted from the drawer's entries (oldest first) over a period. */
export function drawerDrillDown(
  kind: DrillDownKind,
  start: PeriodStart | null,
  entries: readonly PettyCashEntryRow[],
): DrillDownView {
  const [title] = TITLES[kind];
  const drawer = entries.filter((row) => dateInPeriod(row.entry_date, start));
  if (kind === 'spent')
    return drawerView(
      title,
      drawer.filter((row) => row.kind === 'spend'),
    );
  if (kind === 'toppedUp')
    return drawerView(
      title,
      drawer.filter((row) => row.kind === 'topup'),
    );
  return drawerView(title, drawer);
}
