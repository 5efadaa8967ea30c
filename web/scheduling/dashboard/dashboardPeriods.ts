// Periods, record dates and the monthly and aging series of the dashboard. Pure functions
// of the rows and the clock.
import { amountOwed } from '../../billing/amountOwed';

export type Row = Record<string, unknown>;

export type DashboardPeriod = 'today' | 'yesterday' | 'last7days' | 'thisMonth' | 'allTime';
export type SheetPeriod = 'today' | 'last7days' | 'thisMonth' | 'allTime';

export const DASHBOARD_PERIODS: readonly { key: DashboardPeriod; label: string }[] = [
  { key: 'today', label: 'Today' },
  { key: 'yesterday', label: 'Yesterday' },
  { key: 'last7days', label: 'Last 7 Days' },
  { key: 'thisMonth', label: 'This Month' },
  { key: 'allTime', label: 'All Time' },
];

export const SHEET_PERIODS: readonly { key: SheetPeriod; label: string }[] = [
  { key: 'today', label: 'Today' },
  { key: 'last7days', label: '7 days' },
  { key: 'thisMonth', label: 'This month' },
  { key: 'allTime', label: 'All time' },
];

export type AgingKey = 'u30' | '30-60' | '60-90' | 'o90';

export const AGING_BUCKETS: readonly { key: AgingKey; label: string }[] = [
  { key: 'u30', label: 'Under 30 days' },
  { key: '30-60', label: '30 to 60' },
  { key: '60-90', label: '60 to 90' },
  { key: 'o90', label: 'Over 90 days' },
];

const DAY_MS = 86_400_000;

/** A calendar date alone is local midnight of that day; a date-time is the instant it names. */
export function parseRecordDate(value: unknown): Date | null {
  if (typeof value !== 'string' || value.trim() === '') return null;
  const day = /^(\d{4})-(\d{2})-(\d{2})$/.exec(value.trim());
  if (day) return new Date(Number(day[1]), Number(day[2]) - 1, Number(day[3]));
  const ms = Date.parse(value);
  return Number.isNaN(ms) ? null : new Date(ms);
}

const DATE_FIELDS = ['appointment_date', 'date', 'scheduled_at', 'created_at'] as const;

/** Patients count by `created_at`, appointments by `date`, invoices by `created_at`. */
export function recordDate(row: Row): Date | null {
  return parseRecordDate(recordDateValue(row));
}

export function startOfLocalDay(now: Date): Date {
  return new Date(now.getFullYear(), now.getMonth(), now.getDate());
}

function addDays(date: Date, days: number): Date {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate() + days);
}

/** The local calendar date of `date` as YYYY-MM-DD. */
function localDayKey(date: Date): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${String(date.getFullYear()).padStart(4, '0')}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

// A stored calendar date ("2030-06-15") and a stored UTC instant in the server's form
// ("2030-06-15T04:30:00.000Z") sort as text in the order of their days and instants, so the
// period test compares such text with its bounds instead of parsing every row.
const DAY_TEXT = /^\d{4}-\d{2}-\d{2}$/;
const UTC_INSTANT_TEXT = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/;

/** The first present of the columns that carry a record's date, as stored. */
function recordDateValue(row: Row): unknown {
  for (const field of DATE_FIELDS) {
    const value = row[field];
    if (value !== null && value !== undefined && value !== '') return value;
  }
  return null;
}

/**
 * The test whether a row's record date falls in the period, counted in local calendar days;
 * its bounds are worked out once for the many rows it is applied to.
 */
export function periodTest(period: DashboardPeriod, now: Date): (row: Row) => boolean {
  if (period === 'allTime') return () => true;
  const midnight = startOfLocalDay(now);
  const nextMidnight = addDays(midnight, 1);
  const from = {
    today: midnight,
    yesterday: addDays(midnight, -1),
    last7days: addDays(midnight, -6),
    thisMonth: new Date(now.getFullYear(), now.getMonth(), 1),
  }[period];
  const until = period === 'yesterday' ? midnight : nextMidnight;
  const [fromDay, untilDay] = [localDayKey(from), localDayKey(until)];
  const [fromInstant, untilInstant] = [from.toISOString(), until.toISOString()];
  return (row) => {
    const value = recordDateValue(row);
    if (typeof value === 'string') {
      if (DAY_TEXT.test(value)) return value >= fromDay && value < untilDay;
      if (UTC_INSTANT_TEXT.test(value)) return value >= fromInstant && value < untilInstant;
    }
    const date = parseRecordDate(value);
    return date !== null && date >= from && date < until;
  };
}

/** Whether a row's record date falls in the period, counted in local calendar days. */
export function inPeriod(row: Row, period: DashboardPeriod, now: Date): boolean {
  return periodTest(period, now)(row);
}

export function monthKey(date: Date): string {
  return `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}`;
}

export interface SeriesPoint {
  key: string;
  label: string;
  value: number;
}

/** Twelve months ending with the current one, oldest first, each summing `value` of its rows. */
export function monthlySeries(
  rows: readonly Row[],
  value: (row: Row) => number,
  now: Date,
): SeriesPoint[] {
  const points = Array.from({ length: 12 }, (_, index) => {
    const month = new Date(now.getFullYear(), now.getMonth() - 11 + index, 1);
    return {
      key: monthKey(month),
      label: month.toLocaleDateString('en-IN', { month: 'short' }),
      value: 0,
    };
  });
  const byKey = new Map(points.map((point) => [point.key, point]));
  for (const row of rows) {
    const date = recordDate(row);
    const point = date ? byKey.get(monthKey(date)) : undefined;
    if (point) point.value += value(row);
  }
  return points;
}

/** A number read from a row's column; missing or unreadable values are 0. */
export function amount(value: unknown): number {
  const number = typeof value === 'string' ? Number(value) : value;
  return typeof number === 'number' && Number.isFinite(number) ? number : 0;
}

/** Whole days since the invoice was made, or null without a readable `created_at`. */
export function invoiceAgeDays(invoice: Row, now: Date): number | null {
  const created = parseRecordDate(invoice.created_at);
  return created ? Math.floor((now.getTime() - created.getTime()) / DAY_MS) : null;
}

export function agingKey(ageDays: number): AgingKey {
  if (ageDays < 30) return 'u30';
  if (ageDays < 60) return '30-60';
  if (ageDays < 90) return '60-90';
  return 'o90';
}

/** The unpaid balances by age. */
export function agingBuckets(invoices: readonly Row[], now: Date): SeriesPoint[] {
  const points = AGING_BUCKETS.map(({ key, label }) => ({ key, label, value: 0 }));
  for (const invoice of invoices) {
    const balance = amountOwed(invoice);
    const age = invoiceAgeDays(invoice, now);
    if (balance <= 0 || age === null) continue;
    const point = points.find((p) => p.key === agingKey(age)) as SeriesPoint;
    point.value += balance;
  }
  return points;
}
