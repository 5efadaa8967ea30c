import { afterAll, describe, expect, it } from 'vitest';

import { findNextAvailableSlot, toLocalDateKey, type OperatingHours } from './slotEngine';

// Day stepping must follow the local calendar across daylight-saving changes and month
// ends. New York shifts on 2030-03-10 (23-hour day) and 2030-11-03 (25-hour day).
// Set before any date of this file is made (the case tables are built at collection time).
const zone = process.env.TZ;
process.env.TZ = 'America/New_York';
afterAll(() => {
  if (zone === undefined) delete process.env.TZ;
  else process.env.TZ = zone;
});

const WEEKDAYS = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];

/** Every weekday closed but the one given. */
function onlyOpenOn(weekday: string): OperatingHours {
  return Object.fromEntries(WEEKDAYS.map((d) => [d, { closed: d !== weekday }]));
}

const longAgo = new Date(2029, 0, 1, 8, 0);

describe('findNextAvailableSlot under a fixed time zone', () => {
  it('runs in a zone with daylight saving', () => {
    expect(new Date(2030, 0, 15).getTimezoneOffset()).toBe(300);
    expect(new Date(2030, 6, 15).getTimezoneOffset()).toBe(240);
  });

  it.each([
    ['over the 25-hour autumn day', new Date(2030, 10, 2), 'Monday', '2030-11-04'],
    ['over the 23-hour spring day', new Date(2030, 2, 9), 'Monday', '2030-03-11'],
    ['over a month end', new Date(2030, 0, 30), 'Saturday', '2030-02-02'],
    ['over February into March', new Date(2030, 1, 27), 'Friday', '2030-03-01'],
    ['over the year end', new Date(2030, 11, 30), 'Wednesday', '2031-01-01'],
  ])('steps %s', (_name, first, openDay, expectedKey) => {
    const next = findNextAvailableSlot(onlyOpenOn(openDay), first, 'doc-1', 30, [], 14, longAgo);
    expect(next).not.toBeNull();
    expect(toLocalDateKey(next!.date)).toBe(expectedKey);
    expect(next!.date.getHours()).toBe(0);
    expect(next!.time).toBe('09:00');
  });

  // The first Sunday in reach is fully booked, so the answer is the 14th day counting the first.
  const fullDay = (date: string) => [
    { doctor_id: 'doc-1', date, time: '09:00', duration_minutes: 660 },
  ];
  it.each([
    ['the autumn change', new Date(2030, 9, 28), '2030-11-03', '2030-11-10'],
    ['the spring change', new Date(2030, 2, 4), '2030-03-10', '2030-03-17'],
  ])('reaches the 14th calendar day across %s', (_name, first, booked, expectedKey) => {
    const hours = onlyOpenOn('Sunday');
    const next = findNextAvailableSlot(hours, first, 'doc-1', 30, fullDay(booked), 14, longAgo);
    expect(next && toLocalDateKey(next.date)).toBe(expectedKey);
    expect(
      findNextAvailableSlot(hours, first, 'doc-1', 30, fullDay(booked), 13, longAgo),
    ).toBeNull();
  });
});
