// Free start times on the public booking page. Busy rows there name no doctor, so a start
// is free while fewer booked intervals overlap it than the clinic has doctors: the same
// count the booking procedure makes before it accepts a time.
import { getFreeSlots, type OperatingHours } from '../slotEngine';

export const PUBLIC_DURATION_MINUTES = 30;
const DEFAULT_BUSY_MINUTES = 30;

export interface BusyInterval {
  start: number;
  end: number;
}

function minutesOf(hhmm: string): number | null {
  const match = /^(\d{2}):(\d{2})/.exec(hhmm);
  if (!match) return null;
  const hours = Number(match[1]);
  const minutes = Number(match[2]);
  return hours < 24 && minutes < 60 ? hours * 60 + minutes : null;
}

/** Busy rows as intervals in minutes; rows without a readable time are left out. */
export function busyIntervals(rows: unknown): BusyInterval[] {
  if (!Array.isArray(rows)) return [];
  const intervals: BusyInterval[] = [];
  for (const row of rows) {
    if (!row || typeof row !== 'object') continue;
    const { appt_time: time, duration_minutes: duration } = row as Record<string, unknown>;
    if (typeof time !== 'string') continue;
    const start = minutesOf(time);
    if (start === null) continue;
    const length =
      typeof duration === 'number' && Number.isFinite(duration) ? duration : DEFAULT_BUSY_MINUTES;
    // A zero-length booking holds no time.
    if (length <= 0) continue;
    intervals.push({ start, end: start + length });
  }
  return intervals;
}

/** The number of parallel bookings a clinic takes: its doctors, at least one. */
export function laneCount(doctorCount: unknown): number {
  return typeof doctorCount === 'number' && doctorCount >= 1 ? Math.floor(doctorCount) : 1;
}

/**
 * Starts of the day's grid that a new booking of `durationMinutes` may take: those that
 * fewer than `lanes` busy intervals overlap. Sorted in time order.
 */
export function publicFreeStarts(
  hours: OperatingHours,
  date: Date,
  lanes: number,
  busy: readonly BusyInterval[],
  durationMinutes: number = PUBLIC_DURATION_MINUTES,
  now: Date = new Date(),
): string[] {
  const candidates = getFreeSlots(hours, date, 'any', durationMinutes, [], now);
  return candidates
    .filter((start) => {
      const from = minutesOf(start) as number;
      const to = from + durationMinutes;
      const overlapping = busy.filter((b) => from < b.end && to > b.start).length;
      return overlapping < lanes;
    })
    .sort();
}
