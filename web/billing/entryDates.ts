import { attendanceDayKey } from '../foundation/attendance/attendanceDay';

/** The periods of the drill-down panel, in the order of its buttons. */
export type DrillDownPeriod = 'today' | 'week' | 'month' | 'all';

export const DRILL_DOWN_PERIODS: readonly { key: DrillDownPeriod; label: string }[] = [
  { key: 'today', label: 'Today' },
  { key: 'week', label: '7 days' },
  { key: 'month', label: 'This month' },
  { key: 'all', label: 'All time' },
];

/**
 * The first calendar day of the period as YYYY-MM-DD, counted in local time: today, six days
 * ago, the first of this month, or the epoch's day for all time.
 */
export function periodStartDay(period: DrillDownPeriod, now: Date = new Date()): string {
  if (period === 'all') return '1970-01-01';
  const start = new Date(now.getFullYear(), now.getMonth(), now.getDate());
  if (period === 'week') start.setDate(start.getDate() - 6);
  if (period === 'month') start.setDate(1);
  return attendanceDayKey(start);
}

/**
 * Whether a record's `entry_date` falls in the period. The entry date is a calendar day, so it
 * is compared with the local day the period starts on, never as a UTC instant against local
 * midnight (which would drop today's rows west of UTC).
 */
export function entryDateInPeriod(
  entryDate: string | null | undefined,
  period: DrillDownPeriod,
  now: Date = new Date(),
): boolean {
  if (period === 'all') return true;
  return typeof entryDate === 'string' && entryDate.slice(0, 10) >= periodStartDay(period, now);
}

const ENTRY_DATE = new Intl.DateTimeFormat('en-GB', {
  day: '2-digit',
  month: 'short',
  year: 'numeric',
});

/** "05 Mar 2026" for the calendar day "2026-03-05"; text that is no date shows as it stands. */
export function formatEntryDate(entryDate: string | null | undefined): string {
  const match = /^(\d{4})-(\d{2})-(\d{2})/.exec(entryDate ?? '');
  if (!match) return entryDate ?? '';
  return ENTRY_DATE.format(new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3])));
}
