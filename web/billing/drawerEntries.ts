import Big from 'big.js';
import type { LedgerDirection, PettyCashEntryRow, PettyCashKind } from './billingRecords';
import { loweredTexts, searchRows } from './financeFigures';
import { parseMoney, readMoney, toAmount, type Money } from './money';

/** The four ways of writing to the drawer, one per dialog mode. */
export type PettyCashMode = 'topup' | 'spend' | 'adjust' | 'close';

export const PETTY_CASH_MODES: Record<PettyCashMode, { title: string; subtitle: string }> = {
  topup: { title: 'Top up the float', subtitle: 'Money moved from the bank into the drawer.' },
  spend: { title: 'Record a spend', subtitle: 'Money paid out of the drawer, in cash.' },
  adjust: { title: 'Adjust the float', subtitle: 'When the drawer and the record disagree.' },
  close: { title: 'Close the day', subtitle: 'Record what was actually counted in the drawer.' },
};

type DrawerAmount = Pick<PettyCashEntryRow, 'direction' | 'amount'>;

/** An entry's effect on the drawer: "in" adds, "out" takes away. */
function signed(entry: DrawerAmount): Money {
  const amount = readMoney(entry.amount);
  return entry.direction === 'out' ? amount.neg() : amount;
}

function signedSum(entries: readonly DrawerAmount[]): Money {
  return entries.reduce((total, entry) => total.plus(signed(entry)), new Big(0));
}

/** The three figures of the drawer: what it holds, what was spent and what was topped up. */
export function drawerFigures(
  entries: readonly Pick<PettyCashEntryRow, 'kind' | 'direction' | 'amount'>[],
) {
  const total = (kind: PettyCashKind) =>
    entries
      .filter((entry) => entry.kind === kind)
      .reduce((sum, entry) => sum.plus(readMoney(entry.amount)), new Big(0));
  return {
    balance: toAmount(signedSum(entries)),
    spent: toAmount(total('spend')),
    toppedUp: toAmount(total('topup')),
  };
}

export interface DrawerRow<E> {
  entry: E;
  /** The drawer's balance just after this entry, over every entry up to it. */
  balance: number;
}

/**
 * The drawer list: running balances summed oldest first over all entries, then newest first
 * and narrowed to the entries whose `what_for` holds the search text, letter case aside; each
 * row keeps the balance of the whole drawer at that point.
 */
export function drawerRows<E extends Pick<PettyCashEntryRow, 'what_for' | 'direction' | 'amount'>>(
  entriesOldestFirst: readonly E[],
  search: string,
): DrawerRow<E>[] {
  let running = new Big(0);
  const rows = entriesOldestFirst.map((entry) => {
    running = running.plus(signed(entry));
    return { entry, balance: toAmount(running) };
  });
  const newestFirst = rows.reverse();
  return searchRows(
    newestFirst,
    loweredTexts(newestFirst, ({ entry }) => [entry.what_for]),
    search,
  );
}

export const KIND_LABELS: Record<PettyCashKind, string> = {
  topup: 'Top-up',
  spend: 'Spend',
  adjustment: 'Adjustment',
};

export const KIND_NOTES: Record<PettyCashKind, string> = {
  topup: 'Into the drawer',
  spend: 'Out of the drawer',
  adjustment: 'Adjustment',
};

export interface PettyCashInput {
  /** The typed amount (modes other than "close"). */
  amount: string;
  /** The counted cash (mode "close"). */
  counted: string;
  whatFor: string;
  category: string;
}

export type NewPettyCashEntry = Pick<
  PettyCashEntryRow,
  'kind' | 'what_for' | 'category' | 'direction'
> & { amount: number };

/** The one entry a dialog save writes, or the message that refuses it. */
export function pettyCashEntryFor(
  mode: PettyCashMode,
  input: PettyCashInput,
  currentBalance: number,
): { entry: NewPettyCashEntry; error: null } | { entry: null; error: string } {
  const text = input.whatFor.trim();
  const refuse = (error: string) => ({ entry: null, error });
  const entry = (
    kind: PettyCashKind,
    what_for: string,
    direction: LedgerDirection,
    amount: Money,
    category: string | null = null,
  ) => ({ entry: { kind, what_for, category, direction, amount: toAmount(amount) }, error: null });

  if (mode === 'close') {
    const counted = parseMoney(input.counted);
    if (!counted || counted.lt(0)) return refuse('Enter what was actually counted.');
    const difference = counted.minus(new Big(currentBalance));
    if (difference.eq(0)) return entry('adjustment', 'Day close — matched', 'in', difference);
    return entry(
      'adjustment',
      'Day close — recount',
      difference.gt(0) ? 'in' : 'out',
      difference.abs(),
    );
  }
  const amount = parseMoney(input.amount);
  if (mode === 'adjust') {
    if (!amount || amount.eq(0)) return refuse('Enter a non-zero amount.');
    return entry(
      'adjustment',
      text || 'Manual adjustment',
      amount.gt(0) ? 'in' : 'out',
      amount.abs(),
    );
  }
  if (!amount || amount.lte(0)) return refuse('Enter a valid amount.');
  if (mode === 'topup') return entry('topup', text || 'Into the drawer', 'in', amount);
  if (!text) return refuse('What was this spent on?');
  return entry('spend', text, 'out', amount, input.category);
}
