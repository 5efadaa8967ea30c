/** The next visit of a case paper: a calendar date (YYYY-MM-DD) or one of a few phrases. */

export const NOT_SPECIFIED = 'Not specified';

export const NEXT_VISIT_PRESETS: readonly { label: string; days: number }[] = [
  { label: '3 days', days: 3 },
  { label: '1 week', days: 7 },
  { label: '15 days', days: 15 },
  { label: '1 month', days: 30 },
  { label: '3 months', days: 90 },
  { label: '6 months', days: 182 },
];

export const NEXT_VISIT_PHRASES: readonly { value: string; description: string }[] = [
  { value: 'Only if it hurts', description: 'Come back on pain or swelling, no booked review' },
  { value: 'Treatment complete', description: 'Nothing pending, no return needed' },
  { value: 'Decide later', description: 'Leave the next visit open for now' },
];

const DAY = /^(\d{4})-(\d{2})-(\d{2})$/;

/** The local midnight of a YYYY-MM-DD day, or null when the text is not a real day. */
export function localDay(value: string): Date | null {
  const match = DAY.exec(value);
  if (!match) return null;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const date = new Date(year, month - 1, day);
  const real =
    date.getFullYear() === year && date.getMonth() === month - 1 && date.getDate() === day;
  return real ? date : null;
}

export function isNextVisitDate(value: string): boolean {
  return localDay(value) !== null;
}

/** A local date as YYYY-MM-DD. */
export function toDayText(date: Date): string {
  const two = (n: number) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}`;
}

/** The local calendar date `days` after today's, counted in calendar days whatever the clock. */
export function presetDate(days: number, now: Date = new Date()): string {
  return toDayText(new Date(now.getFullYear(), now.getMonth(), now.getDate() + days));
}

/** A preset's day under its label: short weekday, day and short month. */
export function presetCaption(day: string): string {
  return (
    localDay(day)?.toLocaleDateString('en-GB', {
      weekday: 'short',
      day: 'numeric',
      month: 'short',
    }) ?? ''
  );
}

/** The display text of a stored next visit: "5 Mar 2025" for a day, else the value itself. */
export function formatNextVisit(value: string | null | undefined): string {
  if (!value || value === NOT_SPECIFIED) return NOT_SPECIFIED;
  const day = localDay(value);
  if (!day) return value;
  return day.toLocaleDateString('en-GB', { day: 'numeric', month: 'short', year: 'numeric' });
}
