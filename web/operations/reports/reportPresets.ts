import { attendanceDayKey } from '../../foundation/attendance/attendanceDay';

export type PresetKey = 'today' | 'last7' | 'last30' | 'thismonth' | 'lastmonth' | 'last3months';
export type RangePreset = PresetKey | 'custom';

export const PRESETS: readonly { key: PresetKey; label: string }[] = [
  { key: 'today', label: 'Today' },
  { key: 'last7', label: 'Last 7 days' },
  { key: 'last30', label: 'Last 30 days' },
  { key: 'thismonth', label: 'This month' },
  { key: 'lastmonth', label: 'Last month' },
  { key: 'last3months', label: 'Last 3 months' },
];

export interface DateRange {
  from: string;
  to: string;
  preset: RangePreset;
}

/** A local calendar day; Date arithmetic on it follows the calendar (31 Feb rolls over). */
function day(year: number, month: number, date: number): string {
  return attendanceDayKey(new Date(year, month, date));
}

/** The preset's range, counted in local calendar days from `now`. */
export function presetRange(preset: PresetKey, now: Date = new Date()): DateRange {
  const y = now.getFullYear();
  const m = now.getMonth();
  const d = now.getDate();
  const today = day(y, m, d);
  switch (preset) {
    case 'today':
      return { from: today, to: today, preset };
    case 'last7':
      return { from: day(y, m, d - 6), to: today, preset };
    case 'last30':
      return { from: day(y, m, d - 29), to: today, preset };
    case 'thismonth':
      return { from: day(y, m, 1), to: today, preset };
    case 'lastmonth':
      return { from: day(y, m - 1, 1), to: day(y, m, 0), preset };
    case 'last3months':
      return { from: day(y, m - 3, d), to: today, preset };
  }
}
