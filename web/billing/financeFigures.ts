import type { LedgerEntryRow } from './billingRecords';
import { sumMoney, toAmount } from './money';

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
  const cash = sumMoney(
    inflow.filter((row) => row.payment_method === 'Cash').map((row) => row.amount),
  );
  const online = sumMoney(
    inflow
      .filter((row) => row.payment_method && row.payment_method !== 'Cash')
      .map((row) => row.amount),
  );
  return {
    rows: inflow,
    cash: toAmount(cash),
    online: toAmount(online),
    total: toAmount(cash.plus(online)),
  };
}

/** Money in, money out and the net of the cash book. */
export function ledgerTotals(rows: readonly Pick<LedgerEntryRow, 'direction' | 'amount'>[]) {
  const moneyIn = sumMoney(rows.filter((row) => row.direction === 'in').map((row) => row.amount));
  const moneyOut = sumMoney(rows.filter((row) => row.direction === 'out').map((row) => row.amount));
  return {
    moneyIn: toAmount(moneyIn),
    moneyOut: toAmount(moneyOut),
    net: toAmount(moneyIn.minus(moneyOut)),
  };
}
