/** The treating dentist's name shown on every case paper. */
export const TREATING_DENTIST = 'Clinic Dentist';

/** "05/03/2025 at 14:07" in local time. */
export function formatVisitInstant(instant: string): string {
  const date = new Date(instant);
  if (Number.isNaN(date.getTime())) return '';
  const two = (n: number) => String(n).padStart(2, '0');
  return `${two(date.getDate())}/${two(date.getMonth() + 1)}/${date.getFullYear()} at ${two(
    date.getHours(),
  )}:${two(date.getMinutes())}`;
}

export function statusLabel(status: string): string {
  return status === 'completed' ? 'Completed' : 'In Progress';
}
