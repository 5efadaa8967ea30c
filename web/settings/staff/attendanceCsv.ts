import { attendanceDayKey } from '../../foundation/attendance/attendanceDay';
import { buildCsv, type CsvCell } from '../../foundation/csv/csvText';
import { hoursLabel, memberFigures, statusInfo, type AttendanceRow } from './attendanceDays';

const NO_ROWS: ReadonlyMap<string, AttendanceRow> = new Map();

/** The attendance grid as CSV: a header of day keys, then one line per member. */
export function attendanceCsv(
  days: readonly Date[],
  members: readonly { id: string; name: string }[],
  rows: ReadonlyMap<string, ReadonlyMap<string, AttendanceRow>>,
  now: Date,
): string {
  const keys = days.map((day) => attendanceDayKey(day));
  const lines: CsvCell[][] = [['Employee', ...keys, 'Present', 'Hours']];
  for (const member of members) {
    const own = rows.get(member.id) ?? NO_ROWS;
    const figures = memberFigures(days, own, now);
    lines.push([
      member.name,
      ...keys.map((key) => {
        const row = own.get(key);
        return row ? (statusInfo(row.status)?.label ?? row.status) : '';
      }),
      `${figures.present}/${figures.elapsed}`,
      hoursLabel(figures.workedMs),
    ]);
  }
  return buildCsv(lines);
}

export function attendanceFileName(days: readonly Date[]): string {
  return `attendance-${attendanceDayKey(days[0])}-to-${attendanceDayKey(days[days.length - 1])}.csv`;
}
