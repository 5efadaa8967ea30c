/** The instant of 23:59:59 local time on the date (ISO UTC text), or null for no date. */
export function campaignExpiryInstant(date: string): string | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date);
  if (!match) return null;
  return new Date(
    Number(match[1]),
    Number(match[2]) - 1,
    Number(match[3]),
    23,
    59,
    59,
  ).toISOString();
}

/**
 * The local date of a stored expiry as YYYY-MM-DD, the day the screen shows: an editor
 * prefilled with it saves back the same instant in any zone.
 */
export function expiryEditorDate(instant: string | null): string {
  if (!instant) return '';
  const at = new Date(instant);
  if (Number.isNaN(at.getTime())) return '';
  const month = String(at.getMonth() + 1).padStart(2, '0');
  const day = String(at.getDate()).padStart(2, '0');
  return `${at.getFullYear()}-${month}-${day}`;
}
