import { afterEach, describe, expect, it } from 'vitest';
import { registeredBounds, type RegisteredPreset } from './patientListFilters';
import { withinBounds } from './patientListReference';

const originalZone = process.env.TZ;
afterEach(() => {
  process.env.TZ = originalZone;
});

type Case = [RegisteredPreset, string | null, boolean, { from?: string; to?: string }?];

// "now" is 15 March 2025, 10:00 local time in each zone.
const CASES: Record<string, { now: () => Date; cases: Case[] }> = {
  'Asia/Kolkata': {
    now: () => new Date(2025, 2, 15, 10, 0),
    cases: [
      ['any', null, true],
      ['today', '2025-03-14T18:30:00.000Z', true], // local midnight of the 15th
      ['today', '2025-03-14T18:29:59.999Z', false],
      ['last7', '2025-03-08T18:30:00.000Z', true], // the 9th, six days back
      ['last7', '2025-03-08T18:29:59.999Z', false],
      ['lastMonth', '2025-02-01T00:00:00.000Z', true],
      ['lastMonth', '2025-02-28T18:30:00.000Z', false], // 1 March local
      ['custom', '2025-03-10T00:00:00.000Z', true, { to: '2025-03-10' }],
      ['custom', '2025-03-10T18:29:59.999Z', true, { to: '2025-03-10' }],
      ['custom', '2025-03-10T18:30:00.000Z', false, { to: '2025-03-10' }],
      ['custom', '2025-03-09T23:59:59.999Z', false, { from: '2025-03-10' }],
      ['custom', '2025-03-10T00:00:00.000Z', true, { from: '2025-03-10' }],
      ['today', 'not a date', false],
      ['custom', '', false],
    ],
  },
  'America/New_York': {
    now: () => new Date(2025, 2, 15, 10, 0),
    cases: [
      ['today', '2025-03-15T04:00:00.000Z', true], // local midnight (EDT)
      ['today', '2025-03-15T03:59:59.999Z', false],
      ['last7', '2025-03-09T05:00:00.000Z', true], // the 9th, before the DST change
      ['lastMonth', '2025-02-01T05:00:00.000Z', true],
      ['lastMonth', '2025-03-01T05:00:00.000Z', false],
      // The To day's UTC start falls on the 9th locally: the range ends with that local day.
      ['custom', '2025-03-10T00:00:00.000Z', true, { to: '2025-03-10' }],
      ['custom', '2025-03-10T04:00:00.000Z', false, { to: '2025-03-10' }],
      ['custom', 'garbage', false, { from: '2025-03-10' }],
    ],
  },
};

describe.each(Object.entries(CASES))('registeredBounds in %s', (zone, { now, cases }) => {
  it.each(cases)('%s of %s is %s', (preset, instant, expected, range = {}) => {
    process.env.TZ = zone;
    const filters = {
      registeredPreset: preset,
      customFrom: range.from ?? '',
      customTo: range.to ?? '',
    };
    expect(withinBounds(instant, registeredBounds(filters, now()))).toBe(expected);
  });
});
