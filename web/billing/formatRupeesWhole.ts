import { parseMoney } from './money';

const WHOLE_RUPEES = new Intl.NumberFormat('en-IN', {
  style: 'currency',
  currency: 'INR',
  maximumFractionDigits: 0,
});

/** "₹1,23,457": en-IN grouping, no fraction digits, a leading minus when negative. */
export function formatRupeesWhole(value: unknown): string {
  const amount = parseMoney(value);
  return WHOLE_RUPEES.format(amount ? amount.toNumber() : 0);
}
