import Big from 'big.js';

/**
 * Exact money. Every sum, product and percentage of invoices, payments and the cash book goes
 * through these decimals, so 0.1 + 0.2 is 0.3 and CGST plus SGST is exactly the tax. Nothing
 * here rounds to paise: rounding belongs to the places that show an amount.
 */
export type Money = Big;

const DECIMAL = /^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?$/i;

/**
 * An amount as stored or typed: a finite number, or text holding one (blanks around it
 * allowed). Anything else (missing, empty, NaN, Infinity, "12 rupees") is null.
 */
export function parseMoney(value: unknown): Money | null {
  if (typeof value === 'number') return Number.isFinite(value) ? new Big(value) : null;
  if (typeof value === 'string') {
    const text = value.trim();
    return DECIMAL.test(text) ? new Big(text.replace(/^\+/, '')) : null;
  }
  return null;
}

/** An amount, with anything that does not read as a number counting as 0. */
export function readMoney(value: unknown): Money {
  return parseMoney(value) ?? new Big(0);
}

/**
 * The amount reader for stored rupees (`total_amount`, `paid_amount`, `amount`, ...): a number,
 * or text holding one; missing or unreadable is 0.
 */
export function readAmount(value: unknown): number {
  return toAmount(readMoney(value));
}

/** The exact sum of the amounts, each read as `readMoney` does. */
export function sumMoney(values: Iterable<unknown>): Money {
  let total = new Big(0);
  for (const value of values) total = total.plus(readMoney(value));
  return total;
}

/** `percent` percent of `amount`, exactly. */
export function percentOf(amount: Money, percent: Money): Money {
  return amount.times(percent).div(100);
}

/** The larger of the two. */
export function maxMoney(a: Money, b: Money): Money {
  return a.gte(b) ? a : b;
}

/** The plain number nearest the exact amount, as stored and handed to the screens. */
export function toAmount(value: Money): number {
  const number = value.toNumber();
  // Big keeps a negative zero's sign; stored and shown amounts have no use for it.
  return number === 0 ? 0 : number;
}

const SCALE = 10_000;

/**
 * The exact sum of stored amounts as a plain number, as `toAmount(sumMoney(values))` gives it,
 * but quick for long lists: amounts of at most four decimals are added as whole
 * ten-thousandths (exact in a double up to 2^53), anything else falls back to decimals.
 */
export function sumAmounts(values: readonly unknown[]): number {
  let scaled = 0;
  for (const value of values) {
    if (typeof value !== 'number') return toAmount(sumMoney(values));
    const units = Math.round(value * SCALE);
    if (units / SCALE !== value) return toAmount(sumMoney(values));
    scaled += units;
    if (!Number.isSafeInteger(scaled)) return toAmount(sumMoney(values));
  }
  return toAmount(new Big(scaled).div(SCALE));
}
