import type { InvoiceRow, LedgerEntryRow } from './billingRecords';
import { amountDue } from './amountOwed';
import { readMoney, sumAmounts, toAmount } from './money';

type CollectionRow = Pick<LedgerEntryRow, 'entry_date' | 'direction' | 'amount'> & {
  payment_method: string | null;
};

export interface DayCollection<R> {
  rows: R[];
  cash: number;
  online: number;
  total: number;
}

/** The day's money in: cash, any other named method, and the two together; no method counts in neither. */
export function dayCollection<R extends CollectionRow>(
  rows: readonly R[],
  day: string,
): DayCollection<R> {
  const inflow = rows.filter((row) => row.entry_date === day && row.direction === 'in');
  const cash = sumAmounts(
    inflow.filter((row) => row.payment_method === 'Cash').map((row) => row.amount),
  );
  const online = sumAmounts(
    inflow
      .filter((row) => row.payment_method && row.payment_method !== 'Cash')
      .map((row) => row.amount),
  );
  return { rows: inflow, cash, online, total: toAmount(readMoney(cash).plus(online)) };
}

/** Money in, money out and the net of the cash book. */
export function ledgerTotals(rows: readonly Pick<LedgerEntryRow, 'direction' | 'amount'>[]) {
  const moneyIn = sumAmounts(rows.filter((row) => row.direction === 'in').map((row) => row.amount));
  const moneyOut = sumAmounts(
    rows.filter((row) => row.direction === 'out').map((row) => row.amount),
  );
  return { moneyIn, moneyOut, net: toAmount(readMoney(moneyIn).minus(moneyOut)) };
}

type FigureInvoice = Pick<
  InvoiceRow,
  'total_amount' | 'invoice_discounts' | 'paid_amount' | 'status'
>;

/**
 * The "All payments" cards: collected, outstanding (what is due after discounts less what was
 * paid, drafts and overpaid bills as they stand), counts.
 */
export function invoiceFigures(invoices: readonly FigureInvoice[]) {
  const collected = sumAmounts(invoices.map((row) => row.paid_amount));
  const billed = sumAmounts(invoices.map((row) => row.total_amount));
  const due = invoices.reduce((sum, row) => sum.plus(amountDue(row)), readMoney(0));
  return {
    collected,
    billed,
    outstanding: toAmount(due.minus(collected)),
    count: invoices.length,
    paidCount: invoices.filter((row) => row.status === 'paid').length,
  };
}

/**
 * The rows whose text holds the search, letter case aside; a missing text counts as empty.
 * `lowered` is the rows' texts already lower-cased, kept by the caller across keystrokes.
 */
export function searchRows<R>(rows: readonly R[], lowered: readonly string[], search: string): R[] {
  const wanted = search.toLowerCase();
  if (!wanted) return rows as R[];
  const found: R[] = [];
  for (let index = 0; index < rows.length; index += 1) {
    if (lowered[index].includes(wanted)) found.push(rows[index]);
  }
  return found;
}

/** Lower-cased texts of the rows, for `searchRows`. */
export function loweredTexts<R>(
  rows: readonly R[],
  texts: (row: R) => readonly (string | null | undefined)[],
) {
  return rows.map((row) =>
    texts(row)
      .map((text) => (text ?? '').toLowerCase())
      .join('\u0000'),
  );
}

export type ExportShow = 'all' | 'in' | 'out';

/** The cash-book rows an export covers: dated from `from` to `to` inclusive, in or out as asked. */
export function exportRows<R extends Pick<LedgerEntryRow, 'entry_date' | 'direction'>>(
  rows: readonly R[],
  from: string,
  to: string,
  show: ExportShow,
): R[] {
  return rows.filter((row) => {
    const day = (row.entry_date ?? '').slice(0, 10);
    return day >= from && day <= to && (show === 'all' || row.direction === show);
  });
}
