import { describe, expect, it } from 'vitest';
import { busyIntervals, laneCount, publicFreeStarts } from './publicFreeStarts';

// 2030-01-07 is a Monday; "now" lies well before it.
const monday = new Date(2030, 0, 7);
const before = new Date(2029, 0, 1, 8, 0);
const busy = (...rows: [string, number | null][]) =>
  busyIntervals(rows.map(([appt_time, duration_minutes]) => ({ appt_time, duration_minutes })));
const offered = (lanes: number, rows: ReturnType<typeof busy>) =>
  publicFreeStarts(null, monday, lanes, rows, 30, before);

describe('publicFreeStarts', () => {
  it.each([
    [
      'three doctors, three bookings at 10:00',
      3,
      busy(['10:00:00', 30], ['10:00', 30], ['10:00', 30]),
      ['10:00'],
      [],
    ],
    ['three doctors, two bookings at 10:00', 3, busy(['10:00', 30], ['10:00', 30]), [], ['10:00']],
    ['one doctor, one booking', 1, busy(['10:00', 30]), ['10:00'], ['09:30', '10:30']],
    [
      // Dealt into lanes in arrival order, both 10:00 rows land in lane 0 and lane 1 looks free.
      'two doctors, the rows not in time order',
      2,
      busy(['10:00', 30], ['11:00', 30], ['10:00', 30]),
      ['10:00'],
      ['11:00', '10:30'],
    ],
    [
      // Even in time order: lane 0 holds 09:00-11:00 and 10:00, lane 1 only 09:30, so
      // dealing offers 10:00 while both doctors are busy then.
      'two doctors, a long booking beside a short one',
      2,
      busy(['09:00', 120], ['09:30', 30], ['10:00', 30]),
      ['09:30', '10:00'],
      ['10:30', '11:00'],
    ],
    [
      'a long booking covers every start it overlaps',
      1,
      busy(['10:00', 90]),
      ['10:00', '10:30', '11:00'],
      ['11:30'],
    ],
    [
      'a booking off the grid blocks both starts it touches',
      1,
      busy(['10:15', 30]),
      ['10:00', '10:30'],
      ['11:00'],
    ],
    ['a missing duration counts as 30 minutes', 1, busy(['10:00', null]), ['10:00'], ['10:30']],
    ['a zero-length booking holds no time', 1, busy(['10:00', 0]), [], ['10:00']],
  ])('%s', (_name, lanes, rows, taken, free) => {
    const starts = offered(lanes, rows);
    for (const time of taken) expect(starts).not.toContain(time);
    for (const time of free) expect(starts).toContain(time);
  });

  it('offers the day in time order across a break and skips the past of today', () => {
    const hours = {
      Monday: {
        open: '09:00',
        close: '12:00',
        hasBreak: true,
        breakStart: '10:00',
        breakEnd: '11:00',
      },
    };
    expect(publicFreeStarts(hours, monday, 1, [], 30, before)).toEqual([
      '09:00',
      '09:30',
      '11:00',
      '11:30',
    ]);
    expect(publicFreeStarts(hours, monday, 1, [], 30, new Date(2030, 0, 7, 9, 10))).toEqual([
      '09:30',
      '11:00',
      '11:30',
    ]);
  });
});

describe('busyIntervals and laneCount', () => {
  it('drops rows without a readable time and reads anything but an answer list as none', () => {
    expect(
      busyIntervals([{ appt_time: null }, { appt_time: '9:00' }, 'x', { appt_time: '25:00' }]),
    ).toEqual([]);
    expect(busyIntervals({ appt_time: '10:00' })).toEqual([]);
  });

  it.each([
    [0, 1],
    [null, 1],
    ['3', 1],
    [1, 1],
    [4, 4],
  ])('a doctor count of %s gives %s lane(s)', (count, lanes) => {
    expect(laneCount(count)).toBe(lanes);
  });
});
