import type { LedgerEntryRow } from './billingRecords';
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
