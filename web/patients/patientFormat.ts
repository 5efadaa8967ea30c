/** How the patient list writes instants and dates. */

const DATE_TIME = new Intl.DateTimeFormat('en-IN', {
  day: '2-digit',
  month: 'short',
  year: 'numeric',
  hour: 'numeric',
  minute: '2-digit',
  hour12: true,
});

const SHORT_DATE = new Intl.DateTimeFormat('en-IN', {
  day: '2-digit',
  month: 'short',
  year: 'numeric',
});

const PICKED_DATE = new Intl.DateTimeFormat('en-IN', {
  day: 'numeric',
  month: 'short',
  year: 'numeric',
});

const MONTH_TITLE = new Intl.DateTimeFormat('en-IN', { month: 'long', year: 'numeric' });

const HOUR_MS = 3_600_000;

/** How long ago an instant was, in whole hours, days, weeks, months or years. */
export function formatRelativeTime(instant: string, now: Date): string {
  const t = Date.parse(instant);
  if (Number.isNaN(t)) return '—';
  const hours = Math.floor((now.getTime() - t) / HOUR_MS);
  if (hours < 1) return 'Just now';
  if (hours < 24) return `${hours}h ago`;
  const days = Math.floor(hours / 24);
  if (days === 1) return 'Yesterday';
  if (days < 7) return `${days} days ago`;
  if (days < 35) return `${Math.floor(days / 7)}w ago`;
  if (days < 365) return `${Math.floor(days / 30)}mo ago`;
  return `${Math.floor(days / 365)}y ago`;
}

/** A date-time text (an instant, or a local "YYYY-MM-DDTHH:MM") as "05 Mar 2025, 2:30 pm". */
export function formatDateTime(value: string): string {
  const t = Date.parse(value);
  return Number.isNaN(t) ? value : DATE_TIME.format(t);
}

function localDay(dateKey: string): Date | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(dateKey);
  if (!match) return null;
  return new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
}

/** A YYYY-MM-DD date as "05 Mar 2025"; other text unchanged. */
export function formatShortDate(dateKey: string): string {
  const day = localDay(dateKey);
  return day ? SHORT_DATE.format(day) : dateKey;
}

/** The Today's tab button: "5 Mar 2025". */
export function formatPickedDate(dateKey: string): string {
  const day = localDay(dateKey);
  return day ? PICKED_DATE.format(day) : dateKey;
}

export function formatMonthTitle(year: number, month: number): string {
  return MONTH_TITLE.format(new Date(year, month, 1));
}
