const HOUR_MS = 3_600_000;
const DAY_MS = 86_400_000;

/**
 * The clinics' clock: India Standard Time, UTC+05:30 all year, the clock the server dates
 * drawer entries, invoice numbers and finalising by. Every date the money screens default to
 * or group by is a day on this clock, wherever the browser is.
 */
const CLINIC_OFFSET_MS = 330 * 60_000;

/** Today's date on the clinics' clock, as YYYY-MM-DD: the default of every money date field. */
export function clinicToday(now: Date = new Date()): string {
  return new Date(now.getTime() + CLINIC_OFFSET_MS).toISOString().slice(0, 10);
}

/** The clinics' date `days` days before `now`, as YYYY-MM-DD. */
export function clinicDaysBefore(days: number, now: Date = new Date()): string {
  return clinicToday(new Date(now.getTime() - days * DAY_MS));
}

/** The clinics' year today, which invoice numbers carry. */
export function clinicYear(now: Date = new Date()): number {
  return Number(clinicToday(now).slice(0, 4));
}

// The instant a clinics' day (YYYY-MM-DD) begins.
function clinicMidnight(day: string): number {
  return Date.parse(`${day}T00:00:00.000Z`) - CLINIC_OFFSET_MS;
}

/** "Just now", "5h ago", "Yesterday" or "3 days ago": how long ago an instant was. */
export function formatRelativeDays(instant: string | null | undefined, now: Date = new Date()) {
  const time = instant ? Date.parse(instant) : NaN;
  if (Number.isNaN(time)) return '';
  const elapsed = now.getTime() - time;
  if (elapsed < HOUR_MS) return 'Just now';
  if (elapsed < DAY_MS) return `${Math.floor(elapsed / HOUR_MS)}h ago`;
  const days = Math.floor(elapsed / DAY_MS);
  return days === 1 ? 'Yesterday' : `${days} days ago`;
}

/** Whole days since an instant, never below 0. */
export function wholeDaysSince(instant: string, now: Date = new Date()): number {
  const time = Date.parse(instant);
  if (Number.isNaN(time)) return 0;
  return Math.max(0, Math.floor((now.getTime() - time) / DAY_MS));
}

export type FinancePeriod = 'today' | 'week' | 'month' | 'all';

export const FINANCE_PERIODS: readonly { key: FinancePeriod; label: string }[] = [
  { key: 'today', label: 'Today' },
  { key: 'week', label: '7 days' },
  { key: 'month', label: 'This month' },
  { key: 'all', label: 'All time' },
];

/** Where a period starts: a midnight on the clinics' clock, or no bound at all for "All time". */
export interface PeriodStart {
  /** The start as an instant, for records dated by an instant. */
  instant: number;
  /** The start's date on the clinics' clock, for records dated by a calendar date. */
  day: string;
}

export function periodStart(period: FinancePeriod, now: Date = new Date()): PeriodStart | null {
  const today = clinicToday(now);
  const day =
    period === 'today'
      ? today
      : period === 'week'
        ? clinicDaysBefore(6, now)
        : period === 'month'
          ? `${today.slice(0, 8)}01`
          : null;
  return day ? { instant: clinicMidnight(day), day } : null;
}

/** Whether a record dated by an instant (an invoice's `created_at`) falls in the period. */
export function instantInPeriod(instant: string, start: PeriodStart | null): boolean {
  return start === null || Date.parse(instant) >= start.instant;
}

/**
 * Whether a record dated by a calendar date (a cash-book row's or drawer entry's `entry_date`)
 * falls in the period. Both are days on the clinics' clock, so a row dated today counts as
 * today wherever the browser is.
 */
export function dateInPeriod(date: string | null | undefined, start: PeriodStart | null): boolean {
  return start === null || (date ?? '').slice(0, 10) >= start.day;
}

const SHORT_DATE = new Intl.DateTimeFormat('en-GB', {
  day: '2-digit',
  month: 'short',
  year: 'numeric',
});
const DAY_MONTH = new Intl.DateTimeFormat('en-GB', { day: '2-digit', month: 'short' });
// The browser's default date and time form, as toLocaleString() writes it, made once.
const DATE_TIME = new Intl.DateTimeFormat(undefined, {
  year: 'numeric',
  month: 'numeric',
  day: 'numeric',
  hour: 'numeric',
  minute: 'numeric',
  second: 'numeric',
});
const TIME_OF_DAY = new Intl.DateTimeFormat(undefined, { hour: '2-digit', minute: '2-digit' });

// A calendar day read as midnight UTC and written on UTC, so no zone moves it to another day.
const CALENDAR_DAY = new Intl.DateTimeFormat('en-GB', {
  day: '2-digit',
  month: 'short',
  year: 'numeric',
  timeZone: 'UTC',
});

/** "05 Mar 2026" for a YYYY-MM-DD date, read as that calendar day. */
export function formatCalendarDate(text: string | null | undefined): string {
  const match = /^(\d{4})-(\d{2})-(\d{2})/.exec(text ?? '');
  if (!match) return '';
  return CALENDAR_DAY.format(
    new Date(Date.UTC(Number(match[1]), Number(match[2]) - 1, Number(match[3]))),
  );
}

// An instant in one of the forms above; an absent or unreadable instant is an empty text.
function formatInstant(format: Intl.DateTimeFormat, instant: string | null | undefined): string {
  const time = instant ? Date.parse(instant) : NaN;
  return Number.isNaN(time) ? '' : format.format(new Date(time));
}

/** "05 Mar 2026" for an instant, in local time. */
export function formatInstantDate(instant: string | null | undefined): string {
  return formatInstant(SHORT_DATE, instant);
}

/** "05 Mar" for an instant, in local time. */
export function formatDayMonth(instant: string | null | undefined): string {
  return formatInstant(DAY_MONTH, instant);
}

/** An instant in the browser's own date and time form, as toLocaleString() writes it. */
export function formatInstantDateTime(instant: string | null | undefined): string {
  return formatInstant(DATE_TIME, instant);
}

/** An instant's local hour and minute, in the browser's own form. */
export function formatTimeOfDay(instant: string | null | undefined): string {
  return formatInstant(TIME_OF_DAY, instant);
}

// The clinics' clock time of an instant, in the receipt's "05:30 PM" form.
const CLINIC_TIME = new Intl.DateTimeFormat('en-US', {
  hour: '2-digit',
  minute: '2-digit',
  timeZone: 'UTC',
});

/**
 * When a payment was received, for its receipt row. `paidAt` holds only the chosen day (stored
 * as midnight UTC), so the day is read from its date and never moved by the browser's zone. A
 * payment recorded on the day it was taken (on the clinics' clock) also shows the moment it was
 * recorded; one entered for another day shows that day alone, with no invented time.
 */
export function formatPaymentReceived(
  paidAt: string | null | undefined,
  createdAt: string | null | undefined,
): string {
  const day = /^\d{4}-\d{2}-\d{2}/.exec(paidAt ?? '')?.[0];
  if (!day) return '';
  const shownDay = formatCalendarDate(day);
  const recorded = createdAt ? Date.parse(createdAt) : NaN;
  if (Number.isNaN(recorded) || clinicToday(new Date(recorded)) !== day) return shownDay;
  return `${shownDay} ${CLINIC_TIME.format(new Date(recorded + CLINIC_OFFSET_MS))}`;
}
