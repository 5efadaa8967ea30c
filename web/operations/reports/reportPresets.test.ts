import { afterAll, describe, expect, it } from 'vitest';
import { presetRange, type PresetKey } from './reportPresets';

const zone = process.env.TZ;
process.env.TZ = 'Asia/Kolkata';
afterAll(() => {
  if (zone === undefined) delete process.env.TZ;
  else process.env.TZ = zone;
});

const range = (preset: PresetKey, now: Date) => {
  const r = presetRange(preset, now);
  return `${r.from}..${r.to}`;
};

describe('report presets', () => {
  it('counts 15 March of a leap year', () => {
    const now = new Date(2024, 2, 15, 12);
    expect(range('thismonth', now)).toBe('2024-03-01..2024-03-15');
    expect(range('lastmonth', now)).toBe('2024-02-01..2024-02-29');
    expect(range('last3months', now)).toBe('2023-12-15..2024-03-15');
    expect(range('last7', now)).toBe('2024-03-09..2024-03-15');
    expect(range('last30', now)).toBe('2024-02-15..2024-03-15');
  });

  it('rolls 31 February over into March', () => {
    expect(range('last3months', new Date(2025, 4, 31, 12))).toBe('2025-03-03..2025-05-31');
    expect(range('last3months', new Date(2024, 4, 31, 12))).toBe('2024-03-02..2024-05-31');
  });

  it('takes today as the local date at 01:00 in Kolkata', () => {
    // 01:00 on 1 March in India is still 29 February in UTC.
    const now = new Date('2024-02-29T19:30:00Z');
    expect(range('today', now)).toBe('2024-03-01..2024-03-01');
    expect(range('lastmonth', now)).toBe('2024-02-01..2024-02-29');
  });
});
