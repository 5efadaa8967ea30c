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

const WHOLE_RUPEES = new Intl.NumberFormat('en-IN', {
  style: 'currency',
  currency: 'INR',
  maximumFractionDigits: 0,
});

/** "₹1,23,457": en-IN grouping, no fraction digits, a leading minus when negative. */
export function formatRupeesWhole(value: unknown): string {
  const amount = parseMoney(value);
  const shown = WHOLE_RUPEES.format(amount ? amount.toNumber() : 0);
  // Intl writes a rounded-away negative as "-₹0"; an amount that shows as nothing has no sign.
  return shown === '-₹0' ? '₹0' : shown;
}
