import { attendanceDayKey } from '../../foundation/attendance/attendanceDay';

export type AttendanceMode = 'week' | 'month';
export type AttendanceStatus = 'present' | 'late' | 'absent' | 'holiday';

export interface AttendanceRow {
  id?: string;
  staff_id: string;
  date: string;
  clock_in_at: string | null;
  clock_out_at: string | null;
  status: string;
}

export const ATTENDANCE_STATUSES: readonly { key: AttendanceStatus; label: string; dot: string }[] =
  [
    { key: 'present', label: 'Present', dot: 'bg-green-500' },
    { key: 'late', label: 'Late', dot: 'bg-amber-500' },
    { key: 'absent', label: 'Absent', dot: 'bg-red-500' },
    { key: 'holiday', label: 'Holiday', dot: 'bg-violet-300' },
  ];

export function statusInfo(status: string) {
  return ATTENDANCE_STATUSES.find(({ key }) => key === status);
}

function atMidnight(date: Date): Date {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate());
}

/** The days the view shows: Monday to Sunday of the anchor's week, or its whole month. */
export function daysShown(mode: AttendanceMode, anchor: Date): Date[] {
  const start = atMidnight(anchor);
  let count: number;
  if (mode === 'week') {
    // A Sunday (0) belongs to the week that began six days before.
    start.setDate(start.getDate() - ((start.getDay() + 6) % 7));
    count = 7;
  } else {
    start.setDate(1);
    count = new Date(start.getFullYear(), start.getMonth() + 1, 0).getDate();
  }
  return Array.from(
    { length: count },
    (_, i) => new Date(start.getFullYear(), start.getMonth(), start.getDate() + i),
  );
}

/** The anchor after a previous (-1) or next (+1) step; a month step lands on the 1st. */
export function stepAnchor(mode: AttendanceMode, anchor: Date, direction: 1 | -1): Date {
  if (mode === 'week') {
    return new Date(anchor.getFullYear(), anchor.getMonth(), anchor.getDate() + 7 * direction);
  }
  return new Date(anchor.getFullYear(), anchor.getMonth() + direction, 1);
}

/** The month name of a local date, read from its own year and month whatever zone formats it. */
function monthName(date: Date, width: 'short' | 'long'): string {
  const noon = new Date(Date.UTC(date.getFullYear(), date.getMonth(), 15, 12));
  return noon.toLocaleDateString('en-IN', { month: width, timeZone: 'UTC' });
}

function dayMonthYear(date: Date): string {
  return `${date.getDate()} ${monthName(date, 'short')} ${date.getFullYear()}`;
}

/** The label between the previous and next buttons. */
export function rangeLabel(mode: AttendanceMode, days: readonly Date[]): string {
  const first = days[0];
  const last = days[days.length - 1];
  if (mode === 'month') return `${monthName(first, 'long')} ${first.getFullYear()}`;
  const sameMonth =
    first.getMonth() === last.getMonth() && first.getFullYear() === last.getFullYear();
  return `${sameMonth ? first.getDate() : dayMonthYear(first)} – ${dayMonthYear(last)}`;
}

/** Whether a day has begun (its local midnight is not later than `now`). */
export function hasBegun(day: Date, now: Date): boolean {
  return atMidnight(day).getTime() <= now.getTime();
}

export interface MemberFigures {
  elapsed: number;
  present: number;
  workedMs: number;
}

/** One member's figures over the days shown; `rows` is keyed by day key. */
export function memberFigures(
  days: readonly Date[],
  rows: ReadonlyMap<string, AttendanceRow>,
  now: Date,
): MemberFigures {
  const figures: MemberFigures = { elapsed: 0, present: 0, workedMs: 0 };
  for (const day of days) {
    if (!hasBegun(day, now)) continue;
    figures.elapsed += 1;
    const row = rows.get(attendanceDayKey(day));
    if (!row || (row.status !== 'present' && row.status !== 'late')) continue;
    figures.present += 1;
    if (row.clock_in_at && row.clock_out_at) {
      const span = Date.parse(row.clock_out_at) - Date.parse(row.clock_in_at);
      // A clock-out not after the clock-in is no time worked.
      if (span > 0) figures.workedMs += span;
    }
  }
  return figures;
}

/** Time worked to the nearest minute, as 7h 05m. */
export function hoursLabel(workedMs: number): string {
  const minutes = Math.round(workedMs / 60000);
  return `${Math.floor(minutes / 60)}h ${String(minutes % 60).padStart(2, '0')}m`;
}

/** The instant of local time `hhmm` on day `dayKey`, as ISO text; empty gives null. */
export function localInstant(dayKey: string, hhmm: string): string | null {
  if (!/^\d{2}:\d{2}$/.test(hhmm)) return null;
  const instant = new Date(`${dayKey}T${hhmm}:00`);
  return Number.isNaN(instant.getTime()) ? null : instant.toISOString();
}

/** An instant as local HH:MM, or empty text. */
export function localTime(instant: string | null): string {
  if (!instant) return '';
  const date = new Date(instant);
  if (Number.isNaN(date.getTime())) return '';
  return `${String(date.getHours()).padStart(2, '0')}:${String(date.getMinutes()).padStart(2, '0')}`;
}

/** Rows by member id, then by day key. */
export function rowsByMember(
  rows: readonly AttendanceRow[],
): Map<string, Map<string, AttendanceRow>> {
  const out = new Map<string, Map<string, AttendanceRow>>();
  for (const row of rows) {
    let days = out.get(row.staff_id);
    if (!days) out.set(row.staff_id, (days = new Map()));
    days.set(row.date, row);
  }
  return out;
}

/** The legend's totals over every row loaded. */
export function statusTotals(rows: readonly AttendanceRow[]) {
  const count = (status: string) => rows.filter((row) => row.status === status).length;
  return { present: count('present'), late: count('late'), absent: count('absent') };
}
