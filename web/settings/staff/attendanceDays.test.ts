import { afterEach, describe, expect, it } from 'vitest';
import { attendanceDayKey } from '../../foundation/attendance/attendanceDay';
import { attendanceRowToSave } from './AttendanceEditDialog';
import { attendanceCsv, attendanceFileName } from './attendanceCsv';
import {
  daysShown,
  hasBegun,
  hoursLabel,
  localInstant,
  localTime,
  memberFigures,
  rangeLabel,
  rowsByMember,
  stepAnchor,
  type AttendanceRow,
} from './attendanceDays';

const zone = process.env.TZ;
afterEach(() => {
  process.env.TZ = zone;
});

const keys = (days: Date[]) => days.map((day) => attendanceDayKey(day));
const row = (
  date: string,
  status: string,
  clockIn: string | null = null,
  clockOut: string | null = null,
): AttendanceRow => ({
  staff_id: 's1',
  date,
  status,
  clock_in_at: clockIn,
  clock_out_at: clockOut,
});

describe.each(['Asia/Kolkata', 'America/Los_Angeles'])('attendance in %s', (tz) => {
  const inZone = () => {
    process.env.TZ = tz;
  };

  it('shows Monday to Sunday, a Sunday closing the week that began six days before', () => {
    inZone();
    const sunday = new Date(2024, 2, 10, 23, 30);
    expect(keys(daysShown('week', sunday))).toEqual([
      '2024-03-04',
      '2024-03-05',
      '2024-03-06',
      '2024-03-07',
      '2024-03-08',
      '2024-03-09',
      '2024-03-10',
    ]);
    expect(rangeLabel('week', daysShown('week', sunday))).toBe('4 – 10 Mar 2024');
    expect(rangeLabel('week', daysShown('week', new Date(2024, 2, 1)))).toBe(
      '26 Feb 2024 – 3 Mar 2024',
    );
  });

  it('steps months without skipping February, which has 29 days in a leap year', () => {
    inZone();
    const fromJan31 = stepAnchor('month', new Date(2024, 0, 31), 1);
    expect(daysShown('month', fromJan31)).toHaveLength(29);
    expect(rangeLabel('month', daysShown('month', fromJan31))).toBe('February 2024');
    expect(attendanceDayKey(stepAnchor('month', new Date(2024, 2, 1), -1)).slice(0, 7)).toBe(
      '2024-02',
    );
    expect(attendanceDayKey(stepAnchor('week', new Date(2024, 2, 1), -1))).toBe('2024-02-23');
  });

  it('turns HH:MM into the local instant of that day and back', () => {
    inZone();
    const instant = localInstant('2024-03-10', '00:30');
    expect(instant).not.toBeNull();
    expect(attendanceDayKey(new Date(instant!))).toBe('2024-03-10');
    expect(localTime(instant)).toBe('00:30');
    expect(localInstant('2024-03-10', '')).toBeNull();
  });

  it('counts present and late days, rounds the hours and leaves the future out', () => {
    inZone();
    const now = new Date(2024, 2, 6, 12, 0);
    const days = daysShown('week', now);
    const at = (key: string, hhmm: string) => localInstant(key, hhmm);
    const rows = rowsByMember([
      // A 00:30 clock-in files under its own day, with 3h 59m 40s worked.
      row(
        '2024-03-04',
        'present',
        at('2024-03-04', '00:30'),
        new Date(Date.parse(at('2024-03-04', '04:29')!) + 40000).toISOString(),
      ),
      row('2024-03-05', 'late', at('2024-03-05', '10:00'), null),
      row('2024-03-06', 'absent'),
      // A clock-out before the clock-in adds nothing.
      row('2024-03-07', 'present', at('2024-03-07', '10:00'), at('2024-03-07', '09:00')),
    ]).get('s1')!;
    expect(memberFigures(days, rows, now)).toEqual({
      elapsed: 3,
      present: 2,
      workedMs: (3 * 3600 + 59 * 60 + 40) * 1000,
    });
    expect(hoursLabel((3 * 3600 + 59 * 60 + 40) * 1000)).toBe('4h 00m');
    expect(hoursLabel(0)).toBe('0h 00m');
    expect(hasBegun(new Date(2024, 2, 6), now)).toBe(true);
    expect(hasBegun(new Date(2024, 2, 7), now)).toBe(false);
  });

  it('exports the grid, one quoted field per cell', () => {
    inZone();
    const now = new Date(2024, 2, 6, 12, 0);
    const days = daysShown('week', now);
    const members = [
      { id: 's1', name: 'Rao, "Anu"' },
      { id: 's2', name: '=HYPERLINK("x")' },
    ];
    const rows = rowsByMember([row('2024-03-04', 'present'), row('2024-03-05', 'holiday')]);
    expect(attendanceCsv(days, members, rows, now)).toBe(
      [
        '"Employee","2024-03-04","2024-03-05","2024-03-06","2024-03-07","2024-03-08","2024-03-09","2024-03-10","Present","Hours"',
        '"Rao, ""Anu""","Present","Holiday","","","","","","1/3","0h 00m"',
        `"'=HYPERLINK(""x"")","","","","","","","","0/3","0h 00m"`,
      ].join('\n'),
    );
    expect(attendanceFileName(days)).toBe('attendance-2024-03-04-to-2024-03-10.csv');
  });
});

describe('the row an attendance save writes', () => {
  it('refuses a clock-out that is not after the clock-in', () => {
    expect(attendanceRowToSave('s1', '2024-03-04', 'present', '10:00', '10:00').error).toBe(
      'Clock out must be after clock in.',
    );
  });

  it('writes absent and holiday days without times', () => {
    const { row: saved } = attendanceRowToSave('s1', '2024-03-04', 'holiday', '09:00', '17:00');
    expect(saved).toEqual({
      staff_id: 's1',
      date: '2024-03-04',
      status: 'holiday',
      clock_in_at: null,
      clock_out_at: null,
    });
  });
});
