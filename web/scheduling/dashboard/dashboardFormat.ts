// How the dashboard writes money and greets.
const WHOLE_RUPEES = new Intl.NumberFormat('en-IN', {
  style: 'currency',
  currency: 'INR',
  minimumFractionDigits: 0,
  maximumFractionDigits: 0,
});

export function formatRupeesWhole(value: number): string {
  return WHOLE_RUPEES.format(value);
}

function shortUnits(value: number): string {
  return Number.isInteger(value) ? String(value) : value.toFixed(1);
}

/** Lakhs as "L" from 1,00,000, thousands as "K" from 1,000, else whole rupees. */
export function formatRupeesCompact(value: number): string {
  const size = Math.abs(value);
  if (size >= 100_000) return `₹${shortUnits(value / 100_000)}L`;
  if (size >= 1_000) return `₹${shortUnits(value / 1_000)}K`;
  return `₹${Math.round(value)}`;
}

export function greetingFor(hour: number): string {
  if (hour < 12) return 'Good morning';
  if (hour < 17) return 'Good afternoon';
  return 'Good evening';
}

export function formatLongDay(now: Date): string {
  return now.toLocaleDateString('en-IN', { weekday: 'long', day: 'numeric', month: 'long' });
}

/** "s" when a count is not 1. */
export function plural(count: number): string {
  return count === 1 ? '' : 's';
}
