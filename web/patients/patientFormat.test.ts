import { describe, expect, it } from 'vitest';
import { formatRelativeTime } from './patientFormat';

describe('formatRelativeTime', () => {
  const now = new Date('2025-06-30T12:00:00.000Z');
  const hoursAgo = (h: number) => new Date(now.getTime() - h * 3_600_000).toISOString();
  it.each([
    [-5, 'Just now'],
    [0.99, 'Just now'],
    [1, '1h ago'],
    [23.9, '23h ago'],
    [24, 'Yesterday'],
    [47.9, 'Yesterday'],
    [48, '2 days ago'],
    [24 * 6, '6 days ago'],
    [24 * 7, '1w ago'],
    [24 * 34, '4w ago'],
    [24 * 35, '1mo ago'],
    [24 * 364, '12mo ago'],
    [24 * 365, '1y ago'],
    [24 * 800, '2y ago'],
  ])('%s hours ago reads "%s"', (hours, text) => {
    expect(formatRelativeTime(hoursAgo(hours), now)).toBe(text);
  });
});
