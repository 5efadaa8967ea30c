const NOT_SPECIFIED = 'Not specified';

const DAY_FORMAT = new Intl.DateTimeFormat('en-GB', {
  day: 'numeric',
  month: 'short',
  year: 'numeric',
});

/**
 * The next visit as shown: a YYYY-MM-DD date as that local day ("5 Mar 2025"), a phrase as
 * it stands, and nothing as "Not specified".
 */
export function formatNextVisit(value: string | null | undefined): string {
  if (!value || value === NOT_SPECIFIED) return NOT_SPECIFIED;
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(value);
  if (!match) return value;
  const day = new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
  return Number.isNaN(day.getTime()) ? value : DAY_FORMAT.format(day);
}
