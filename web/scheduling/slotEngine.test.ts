import { describe, expect, it } from 'vitest';

import {
  findNextAvailableSlot,
  getDayHours,
  getFreeSlots,
  getWorkingWindows,
  toLocalDateKey,
  type OperatingHours,
} from './slotEngine';

// 2030-01-07 is a Monday; "now" sits well before it unless a case says otherwise.
const monday = new Date(2030, 0, 7);
const earlier = new Date(2029, 0, 1, 8, 0);
const withBreak: OperatingHours = {
  Monday: { open: '09:00', close: '20:00', hasBreak: true, breakStart: '13:00', breakEnd: '14:00' },
};

describe('getDayHours', () => {
  it.each([
    ['no hours at all', null, { open: '09:00', close: '20:00', closed: false }],
    [
      'no entry for the weekday',
      { Tuesday: { open: '10:00' } },
      { open: '09:00', close: '20:00', closed: false },
    ],
    [
      'empty open and close fall back',
      { Monday: { open: '', close: '', closed: true } },
      {
        open: '09:00',
        close: '20:00',
        closed: true,
        hasBreak: false,
        breakStart: undefined,
        breakEnd: undefined,
      },
    ],
  ])('%s', (_name, hours, expected) => {
    expect(getDayHours(hours as OperatingHours, monday)).toEqual(expected);
  });
});

describe('getWorkingWindows', () => {
  it.each([
    ['a closed day', { Monday: { closed: true } }, []],
    [
      'a break splits the day',
      withBreak,
      [
        { start: '09:00', end: '13:00' },
        { start: '14:00', end: '20:00' },
      ],
    ],
    [
      'a reversed break is ignored',
      { Monday: { hasBreak: true, breakStart: '14:00', breakEnd: '13:00' } },
      [{ start: '09:00', end: '20:00' }],
    ],
    [
      'a break at opening leaves the afternoon',
      { Monday: { hasBreak: true, breakStart: '09:00', breakEnd: '10:00' } },
      [{ start: '10:00', end: '20:00' }],
    ],
    [
      'a break after closing changes nothing',
      { Monday: { close: '18:00', hasBreak: true, breakStart: '19:00', breakEnd: '19:30' } },
      [{ start: '09:00', end: '18:00' }],
    ],
    [
      'a break running past closing ends the day at the break',
      { Monday: { close: '18:00', hasBreak: true, breakStart: '17:00', breakEnd: '19:00' } },
      [{ start: '09:00', end: '17:00' }],
    ],
    [
      'a break before opening changes nothing',
      { Monday: { open: '10:00', hasBreak: true, breakStart: '07:00', breakEnd: '08:00' } },
      [{ start: '10:00', end: '20:00' }],
    ],
    [
      'a break running into the opening starts the day at its end',
      { Monday: { open: '10:00', hasBreak: true, breakStart: '08:00', breakEnd: '11:00' } },
      [{ start: '11:00', end: '20:00' }],
    ],
    [
      'a break covering the whole day leaves nothing',
      {
        Monday: {
          open: '10:00',
          close: '12:00',
          hasBreak: true,
          breakStart: '09:00',
          breakEnd: '13:00',
        },
      },
      [],
    ],
    [
      'a break without the flag is ignored',
      { Monday: { breakStart: '13:00', breakEnd: '14:00' } },
      [{ start: '09:00', end: '20:00' }],
    ],
    [
      'a break flag without times is ignored',
      { Monday: { hasBreak: true } },
      [{ start: '09:00', end: '20:00' }],
    ],
  ])('%s', (_name, hours, expected) => {
    expect(getWorkingWindows(hours as OperatingHours, monday)).toEqual(expected);
  });
});

describe('getFreeSlots', () => {
  const slots = (hours: OperatingHours, duration: number, busy = [] as object[], now = earlier) =>
    getFreeSlots(hours, monday, 'doc-1', duration, busy, now);

  it('offers 22 half-hour starts on a default day', () => {
    const all = slots(null, 30);
    expect(all).toHaveLength(22);
    expect(all[0]).toBe('09:00');
    expect(all.at(-1)).toBe('19:30');
  });

  it('never offers the break', () => {
    const all = slots(withBreak, 30);
    expect(all).toHaveLength(20);
    expect(all).not.toContain('13:00');
    expect(all).not.toContain('13:30');
    expect(all).toContain('12:30');
    expect(all).toContain('14:00');
  });

  it('starts at the opening minute and fits the duration', () => {
    expect(slots({ Monday: { open: '09:15' } }, 30).slice(0, 2)).toEqual(['09:15', '09:45']);
    expect(slots(null, 45).at(-1)).toBe('19:00');
  });

  it.each([
    [
      'same doctor, 30 min',
      [{ doctor_id: 'doc-1', time: '10:00', duration_minutes: 30 }],
      30,
      ['10:00'],
      ['09:30', '10:30'],
    ],
    [
      'same doctor, 60 min request',
      [{ doctor_id: 'doc-1', time: '10:00', duration_minutes: 30 }],
      60,
      ['09:30', '10:00'],
      ['09:00', '10:30'],
    ],
    ['no duration blocks 30', [{ doctor_id: 'doc-1', time: '10:00' }], 30, ['10:00'], ['10:30']],
    [
      'a stored 0 blocks nothing',
      [{ doctor_id: 'doc-1', time: '10:00', duration_minutes: 0 }],
      30,
      [],
      ['10:00'],
    ],
    ['seconds are ignored', [{ doctor_id: 'doc-1', time: '10:00:00' }], 30, ['10:00'], ['10:30']],
    ['another doctor', [{ doctor_id: 'doc-2', time: '10:00' }], 30, [], ['10:00']],
    ['no doctor', [{ doctor_id: null, time: '10:00' }], 30, [], ['10:00']],
    [
      'another date',
      [{ doctor_id: 'doc-1', time: '10:00', date: '2030-01-08' }],
      30,
      [],
      ['10:00'],
    ],
    ['this date', [{ doctor_id: 'doc-1', time: '10:00', date: '2030-01-07' }], 30, ['10:00'], []],
  ])('%s', (_name, busy, duration, blocked, offered) => {
    const all = slots(null, duration, busy);
    for (const t of blocked) expect(all).not.toContain(t);
    for (const t of offered) expect(all).toContain(t);
  });

  it('skips starts up to the current minute today', () => {
    const all = slots(null, 30, [], new Date(2030, 0, 7, 10, 0));
    expect(all).not.toContain('10:00');
    expect(all[0]).toBe('10:30');
  });
});

describe('findNextAvailableSlot', () => {
  it('moves to the next open day', () => {
    const hours: OperatingHours = { Monday: { closed: true } };
    const next = findNextAvailableSlot(hours, monday, 'doc-1', 30, [], 14, earlier);
    expect(next && toLocalDateKey(next.date)).toBe('2030-01-08');
    expect(next?.time).toBe('09:00');
  });

  it('gives nothing when 14 days are closed', () => {
    const closed = Object.fromEntries(
      ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'].map((d) => [
        d,
        { closed: true },
      ]),
    );
    expect(findNextAvailableSlot(closed, monday, 'doc-1', 30, [], 14, earlier)).toBeNull();
  });

  it('crosses a month end on the local calendar', () => {
    const next = findNextAvailableSlot(
      null,
      new Date(2030, 0, 31),
      'doc-1',
      30,
      [],
      14,
      new Date(2030, 0, 31, 21, 0),
    );
    expect(next && toLocalDateKey(next.date)).toBe('2030-02-01');
  });
});
