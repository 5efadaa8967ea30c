const HOUR_MS = 3_600_000;
const DAY_MS = 24 * HOUR_MS;

/** "Just now", "5h ago", "Yesterday" or "3 days ago" for an instant before `now`. */
export function formatRelativeDays(instant: string | null | undefined, now: Date = new Date()) {
  const time = instant ? Date.parse(instant) : NaN;
  if (Number.isNaN(time)) return '';
  const elapsed = now.getTime() - time;
  if (elapsed < HOUR_MS) return 'Just now';
  if (elapsed < DAY_MS) return `${Math.floor(elapsed / HOUR_MS)}h ago`;
  const days = Math.floor(elapsed / DAY_MS);
  return days === 1 ? 'Yesterday' : `${days} days ago`;
}
