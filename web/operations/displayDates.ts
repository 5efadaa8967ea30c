const DAY_MONTH_YEAR: Intl.DateTimeFormatOptions = {
  day: '2-digit',
  month: 'short',
  year: 'numeric',
};

/** A YYYY-MM-DD date as the calendar day it names, at local midnight. */
function calendarDay(date: string): Date | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})/.exec(date);
  if (!match) return null;
  return new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
}

/** "09 Jun 2025" for a date text; the text itself when it is no date. */
export function formatDay(date: string | null | undefined): string {
  if (!date) return '';
  const day = calendarDay(date);
  return day ? day.toLocaleDateString('en-GB', DAY_MONTH_YEAR) : date;
}

/** "09 Jun 2025" for the local day of an instant. */
export function formatInstantDay(instant: string | null | undefined): string {
  if (!instant) return '';
  const at = new Date(instant);
  return Number.isNaN(at.getTime()) ? instant : at.toLocaleDateString('en-GB', DAY_MONTH_YEAR);
}

/** "09 Jun" for the local day of an instant. */
export function formatInstantDayMonth(instant: string): string {
  return new Date(instant).toLocaleDateString('en-GB', { day: '2-digit', month: 'short' });
}
