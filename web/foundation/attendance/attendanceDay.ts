/**
 * The attendance day of an instant: its local calendar date as YYYY-MM-DD, the key the
 * attendance view and its edits use too, so that a clock-in before dawn files under the
 * day the person sees on the wall.
 */
export function attendanceDayKey(now: Date = new Date()): string {
  const month = String(now.getMonth() + 1).padStart(2, '0');
  const day = String(now.getDate()).padStart(2, '0');
  return `${now.getFullYear()}-${month}-${day}`;
}
