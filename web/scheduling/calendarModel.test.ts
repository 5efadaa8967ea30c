import { formatTime12h } from '../foundation/layout/links';
import { describe, expect, it } from 'vitest';
import {
  appointmentColor,
  blockDetail,
  blockGeometry,
  calendarTitle,
  DOCTOR_COLORS,
  gridRange,
  hourLabel,
  monthGridDays,
  NO_SHOW_COLOR,
  stepDate,
  passesFilter,
  UNASSIGNED_COLOR,
  weekDays,
  type Appointment,
} from './calendarModel';
import { toLocalDateKey, type OperatingHours } from './slotEngine';

// The week of Sunday 2030-01-06 to Saturday 2030-01-12.
const week = weekDays(new Date(2030, 0, 9));
const everyDay = (entry: object): OperatingHours =>
  Object.fromEntries(
    ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'].map((d) => [
      d,
      entry,
    ]),
  );

describe('gridRange', () => {
  it.each([
    ['no hours stored', null, week, { start: 8, end: 20 }],
    [
      'open days from 09:30 to 18:15',
      everyDay({ open: '09:30', close: '18:15' }),
      week,
      { start: 9, end: 19 },
    ],
    [
      'closing at 20:30',
      { Wednesday: { open: '09:00', close: '20:30' } },
      week,
      { start: 9, end: 21 },
    ],
    [
      'every shown day closed',
      everyDay({ open: '09:00', close: '17:00', closed: true }),
      week,
      { start: 8, end: 20 },
    ],
    [
      'a day without an entry in the day view',
      { Monday: { open: '10:00', close: '12:00' } },
      [week[3]],
      { start: 8, end: 20 },
    ],
    [
      'the widest of the shown days',
      { Monday: { open: '10:00', close: '14:00' }, Friday: { open: '07:00', close: '22:00' } },
      week,
      { start: 7, end: 22 },
    ],
    [
      'closing before opening still spans an hour',
      { Wednesday: { open: '15:00', close: '09:00' } },
      week,
      { start: 15, end: 16 },
    ],
    [
      'a late close is kept inside the day',
      { Wednesday: { open: '18:00', close: '23:30' } },
      week,
      { start: 18, end: 24 },
    ],
  ])('%s', (_name, hours, days, expected) => {
    expect(gridRange(hours as OperatingHours, days)).toEqual(expected);
  });

  it('labels hours on the 12-hour clock', () => {
    expect([0, 8, 12, 13, 20, 24].map(hourLabel)).toEqual([
      '12 AM',
      '8 AM',
      '12 PM',
      '1 PM',
      '8 PM',
      '12 AM',
    ]);
  });
});

describe('blocks', () => {
  it.each([
    ['10 minutes', '09:00', 10, 80, 16, 'line'],
    ['30 minutes', '09:30', 30, 120, 38, 'twoLines'],
    ['60 minutes', '10:00', 60, 160, 78, 'full'],
    ['no duration reads as 30', '09:00', null, 80, 38, 'twoLines'],
    ['a stored 0 reads as 30', '09:00', 0, 80, 38, 'twoLines'],
    ['no time stands at the top', null, 30, 0, 38, 'twoLines'],
    ['before the grid starts', '07:30', 30, -40, 38, 'twoLines'],
  ])('%s', (_name, time, duration, top, height, detail) => {
    const geometry = blockGeometry({ time, duration_minutes: duration }, 8);
    expect(geometry).toEqual({ top, height });
    expect(blockDetail(geometry.height)).toBe(detail);
  });
});

describe('appointmentColor', () => {
  const doctors = Array.from({ length: 7 }, (_, i) => ({ id: `d${i}` }));
  it.each([
    ['the first doctor', 'd0', 'pending', DOCTOR_COLORS[0]],
    ['the sixth doctor', 'd5', 'confirmed', DOCTOR_COLORS[5]],
    ['the seventh doctor wraps to the first colour', 'd6', 'pending', DOCTOR_COLORS[0]],
    ['no doctor', null, 'pending', UNASSIGNED_COLOR],
    ['a doctor no longer listed', 'gone', 'pending', UNASSIGNED_COLOR],
    ['a no-show, whatever its doctor', 'd2', 'no_show', NO_SHOW_COLOR],
  ])('%s', (_name, doctorId, status, expected) => {
    expect(appointmentColor({ doctor_id: doctorId, status }, doctors)).toBe(expected);
  });
});

describe('dates shown', () => {
  it('starts weeks and month grids on Sunday', () => {
    expect(week.map(toLocalDateKey)).toEqual([
      '2030-01-06',
      '2030-01-07',
      '2030-01-08',
      '2030-01-09',
      '2030-01-10',
      '2030-01-11',
      '2030-01-12',
    ]);
    const grid = monthGridDays(new Date(2030, 4, 20));
    expect(grid).toHaveLength(42);
    expect(toLocalDateKey(grid[0])).toBe('2030-04-28');
    expect(toLocalDateKey(grid[41])).toBe('2030-06-08');
  });

  it.each([
    ['month', new Date(2030, 0, 31), 1, '2030-02-28'],
    ['month', new Date(2030, 2, 15), -1, '2030-02-15'],
    ['week', new Date(2030, 11, 28), 1, '2031-01-04'],
    ['day', new Date(2030, 0, 1), -1, '2029-12-31'],
  ] as const)('steps a %s view', (view, date, direction, expected) => {
    expect(toLocalDateKey(stepDate(date, view, direction))).toBe(expected);
  });

  it('titles each view in en-IN', () => {
    const day = new Date(2030, 0, 9);
    expect(calendarTitle(day, 'month')).toBe('January 2030');
    expect(calendarTitle(day, 'week')).toMatch(/^6 Jan – 12 Jan,? 2030$/);
    expect(calendarTitle(day, 'day')).toMatch(/^Wednesday,? 9 January,? 2030$/);
  });

  it.each([
    ['09:05', '9:05 AM'],
    ['00:30', '12:30 AM'],
    ['12:00', '12:00 PM'],
    ['18:45:00', '6:45 PM'],
    ['', ''],
    [null, ''],
  ])('formatTime12h(%s) is "%s"', (time, expected) => {
    expect(formatTime12h(time)).toBe(expected);
  });
});

describe('the team filter', () => {
  it('hides with Unassigned what is drawn unassigned', () => {
    const rows = [
      { doctor_id: '', status: 'confirmed', source: 'walk-in' },
      { doctor_id: 'gone', status: 'pending', source: 'walk-in' },
      { doctor_id: null, status: 'confirmed', source: 'walk-in' },
      { doctor_id: 'd1', status: 'confirmed', source: 'walk-in' },
    ] as Appointment[];
    const hidden = { unassigned: false };
    expect(rows.filter((row) => passesFilter(row, hidden, [{ id: 'd1' }]))).toEqual([rows[3]]);
  });
});
