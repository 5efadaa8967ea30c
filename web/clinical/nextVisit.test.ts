import { afterEach, describe, expect, it, vi } from 'vitest';
import { NEXT_VISIT_PRESETS, formatNextVisit, presetDate } from './nextVisit';

afterEach(() => {
  vi.unstubAllEnvs();
});

const shortMonth = (month: number) =>
  new Intl.DateTimeFormat('en-GB', { month: 'short' }).format(new Date(2025, month, 15));

describe('next visit', () => {
  it.each<[string, [number, number, number, number], number, string]>([
    // A day counted as 24 hours would land on the 31st across the clocks going forward.
    ['Europe/London', [2025, 2, 29, 23], 1, '2025-03-30'],
    ['Europe/London', [2025, 2, 29, 23], 7, '2025-04-05'],
    ['America/New_York', [2025, 10, 1, 23], 1, '2025-11-02'],
    ['America/New_York', [2025, 10, 2, 0], 1, '2025-11-03'],
    ['Asia/Kolkata', [2025, 2, 3, 1], 3, '2025-03-06'],
    ['Asia/Kolkata', [2025, 7, 31, 12], 182, '2026-03-01'],
  ])('in %s, from %j plus %i days is %s', (zone, [year, month, day, hour], days, expected) => {
    vi.stubEnv('TZ', zone);
    expect(presetDate(days, new Date(year, month, day, hour, 30))).toBe(expected);
  });

  it('offers the presets in order', () => {
    expect(NEXT_VISIT_PRESETS.map((p) => [p.label, p.days])).toEqual([
      ['3 days', 3],
      ['1 week', 7],
      ['15 days', 15],
      ['1 month', 30],
      ['3 months', 90],
      ['6 months', 182],
    ]);
  });

  it.each(['America/New_York', 'Asia/Kolkata', 'Pacific/Auckland'])(
    'shows stored values on the local calendar in %s',
    (zone) => {
      vi.stubEnv('TZ', zone);
      expect(formatNextVisit('2025-03-05')).toBe(`5 ${shortMonth(2)} 2025`);
      expect(formatNextVisit('2025-09-05')).toBe(`5 ${shortMonth(8)} 2025`);
      expect(formatNextVisit('2025-03-30')).toBe(`30 ${shortMonth(2)} 2025`);
      expect(formatNextVisit('Decide later')).toBe('Decide later');
      expect(formatNextVisit('')).toBe('Not specified');
      expect(formatNextVisit('Not specified')).toBe('Not specified');
      expect(formatNextVisit('2025-02-30')).toBe('2025-02-30');
    },
  );
});
