import { financeStatusLabel, type StatusLabel, type StatusTone } from './statusLabels';

const TONES: Record<StatusTone, string> = {
  green: 'bg-emerald-50 text-emerald-700 dark:bg-emerald-950 dark:text-emerald-300',
  amber: 'bg-amber-50 text-amber-800 dark:bg-amber-950 dark:text-amber-300',
  rose: 'bg-rose-50 text-rose-700 dark:bg-rose-950 dark:text-rose-300',
  grey: 'bg-gray-100 text-gray-700',
};

/** A status label in its tone's colours. */
export function StatusBadge({ label, tone }: StatusLabel) {
  return (
    <span
      data-tone={tone}
      className={`inline-block rounded-full px-2 py-0.5 text-xs font-medium whitespace-nowrap ${TONES[tone]}`}
    >
      {label}
    </span>
  );
}

/** The finance page's label of an invoice's status. */
export function InvoiceStatusBadge({ status }: { status: string | null | undefined }) {
  return <StatusBadge {...financeStatusLabel(status)} />;
}
