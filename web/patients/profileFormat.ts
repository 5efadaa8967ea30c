/** How the profile writes dates, times and amounts. */

const SHORT_DATE = new Intl.DateTimeFormat('en-GB', {
  day: 'numeric',
  month: 'short',
  year: 'numeric',
});
const PADDED_DATE = new Intl.DateTimeFormat('en-GB', {
  day: '2-digit',
  month: 'short',
  year: 'numeric',
});
const NUMERIC_DATE = new Intl.DateTimeFormat('en-IN', {
  day: 'numeric',
  month: 'numeric',
  year: 'numeric',
});
const APPOINTMENT = new Intl.DateTimeFormat('en-IN', {
  day: '2-digit',
  month: 'short',
  year: 'numeric',
  hour: 'numeric',
  minute: '2-digit',
  hour12: true,
});
const CLOCK_24 = new Intl.DateTimeFormat('en-GB', {
  hour: '2-digit',
  minute: '2-digit',
  hour12: false,
});
const RUPEES = new Intl.NumberFormat('en-IN');

/** A stored YYYY-MM-DD date is a local calendar day; anything else is an instant. */
function toDate(value: string | null | undefined): Date | null {
  if (!value) return null;
  const day = /^(\d{4})-(\d{2})-(\d{2})$/.exec(value);
  if (day) return new Date(Number(day[1]), Number(day[2]) - 1, Number(day[3]));
  const t = Date.parse(value);
  return Number.isNaN(t) ? null : new Date(t);
}

function formatWith(format: Intl.DateTimeFormat, value: string | null | undefined): string {
  const date = toDate(value);
  return date ? format.format(date) : '—';
}

/** "5 Mar 2025". */
export const shortDate = (value: string | null | undefined) => formatWith(SHORT_DATE, value);
/** "05 Mar 2025". */
export const paddedDate = (value: string | null | undefined) => formatWith(PADDED_DATE, value);
/** "5/3/2025". */
export const numericDate = (value: string | null | undefined) => formatWith(NUMERIC_DATE, value);
/** "14:05". */
export const clock24 = (value: string | null | undefined) => formatWith(CLOCK_24, value);

/** The browser's own date form of a stored time, or nothing when it cannot be read. */
export function localeDate(value: string | null | undefined): string {
  const t = Date.parse(value ?? '');
  return Number.isNaN(t) ? '' : new Date(t).toLocaleDateString();
}

/** "₹1,50,000" or "₹1,500.5": Indian grouping, no fixed decimals. */
export function amount(value: number): string {
  return `₹${RUPEES.format(value)}`;
}

/** An appointment's stored date and HH:MM time as "05 Mar 2025, 2:30 pm", read locally. */
export function formatAppointmentDateTime(date: string | null, time: string | null): string {
  const day = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date ?? '');
  if (!day) return date ?? '—';
  const [hours, minutes] = /^(\d{1,2}):(\d{2})/
    .exec(time ?? '')
    ?.slice(1)
    .map(Number) ?? [0, 0];
  return APPOINTMENT.format(
    new Date(Number(day[1]), Number(day[2]) - 1, Number(day[3]), hours, minutes),
  );
}
