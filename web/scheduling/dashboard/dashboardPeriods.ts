// Periods, record dates and the chart's months and aging buckets of the dashboard. Pure
// functions of the rows and the clock.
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
export function localDayKey(date: Date): string {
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
 * The local days a period spans as [from, until): local midnights; null for all time, which
 * holds every row.
 */
export function periodRange(
  period: DashboardPeriod,
  now: Date,
): { from: Date; until: Date } | null {
  if (period === 'allTime') return null;
  const midnight = startOfLocalDay(now);
  const from = {
    today: midnight,
    yesterday: addDays(midnight, -1),
    last7days: addDays(midnight, -6),
    thisMonth: new Date(now.getFullYear(), now.getMonth(), 1),
  }[period];
  return { from, until: period === 'yesterday' ? midnight : addDays(midnight, 1) };
}

/**
 * The test whether a row's record date falls in the period, counted in local calendar days;
 * its bounds are worked out once for the many rows it is applied to.
 */
export function periodTest(period: DashboardPeriod, now: Date): (row: Row) => boolean {
  const range = periodRange(period, now);
  if (!range) return () => true;
  const { from, until } = range;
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

/** A month of the sheets' charts: its key, its en-IN short name and its first local day. */
export interface ChartMonth {
  key: string;
  label: string;
  start: Date;
}

/** Twelve months ending with the current one, oldest first, and the month after them. */
export function twelveMonths(now: Date): { months: ChartMonth[]; end: Date } {
  const months = Array.from({ length: 12 }, (_, index) => {
    const start = new Date(now.getFullYear(), now.getMonth() - 11 + index, 1);
    return {
      key: monthKey(start),
      label: start.toLocaleDateString('en-IN', { month: 'short' }),
      start,
    };
  });
  return { months, end: new Date(now.getFullYear(), now.getMonth() + 1, 1) };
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
