import { parseMoney } from './money';

const RUPEES = new Intl.NumberFormat('en-IN', {
  style: 'currency',
  currency: 'INR',
  minimumFractionDigits: 2,
  maximumFractionDigits: 2,
});

/** "₹1,23,456.70": en-IN grouping, always two decimals; anything unreadable shows as 0. */
export function formatRupees(value: unknown): string {
  const amount = parseMoney(value);
  return RUPEES.format(amount ? amount.toNumber() : 0);
}

/** "1,23,456.7": en-IN grouping without a sign, as the payment panel's line writes it. */
export function formatGrouped(value: number): string {
  return value.toLocaleString('en-IN');
}
