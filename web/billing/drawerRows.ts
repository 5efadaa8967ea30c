import type { PettyCashEntryRow } from './billingRecords';
import { readMoney, toAmount } from './money';

export interface DrawerRow<E> {
  entry: E;
  /** The drawer's balance just after this entry, counted over the whole drawer. */
  balance: number;
}

type DrawerEntry = Pick<PettyCashEntryRow, 'direction' | 'amount' | 'what_for'>;

const signedAmount = (entry: Pick<DrawerEntry, 'direction' | 'amount'>) =>
  entry.direction === 'out' ? readMoney(entry.amount).neg() : readMoney(entry.amount);

/** The drawer's balance: every entry in, less every entry out. */
export function drawerBalance(entries: readonly Pick<DrawerEntry, 'direction' | 'amount'>[]) {
  return toAmount(entries.reduce((total, entry) => total.plus(signedAmount(entry)), readMoney(0)));
}

/**
 * The drawer list: the running balance summed over every entry oldest first, then the rows
 * newest first and kept by the search (on `what_for`, letter case aside), each keeping the
 * balance of the whole drawer at that row.
 */
export function drawerRows<E extends DrawerEntry>(
  entriesOldestFirst: readonly E[],
  search: string,
): DrawerRow<E>[] {
  let running = readMoney(0);
  const withBalance = entriesOldestFirst.map((entry) => {
    running = running.plus(signedAmount(entry));
    return { entry, balance: toAmount(running) };
  });
  const wanted = search.toLowerCase();
  return withBalance
    .reverse()
    .filter((row) => !wanted || (row.entry.what_for ?? '').toLowerCase().includes(wanted));
}
