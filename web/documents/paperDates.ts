import { printedDate } from './printDocuments';

const SIGNED_INSTANT = new Intl.DateTimeFormat('en-GB', {
  day: '2-digit',
  month: 'short',
  year: 'numeric',
  hour: '2-digit',
  minute: '2-digit',
});

/** Today as printed on a paper: "05 Mar 2026". */
export function todaysPaperDate(now: Date = new Date()): string {
  return printedDate(now);
}

/** A stored instant as printed on a paper, "05 Mar 2026"; empty when missing or unreadable. */
export function paperDateOf(instant: string | null | undefined): string {
  return instant ? printedDate(new Date(instant)) : '';
}

/** A stored instant with its hour and minute, "05 Mar 2026, 14:30"; empty when unreadable. */
export function paperDateTimeOf(instant: string | null | undefined): string {
  if (!instant) return '';
  const date = new Date(instant);
  return Number.isNaN(date.getTime()) ? '' : SIGNED_INSTANT.format(date);
}
