export type StatusTone = 'grey' | 'green' | 'amber' | 'rose';

export interface StatusLabel {
  label: string;
  tone: StatusTone;
}

/** The invoice editor's label: drafts are incomplete, paid is paid, any payment is partial. */
export function editorStatusLabel(
  status: string | null | undefined,
  paymentCount: number,
): StatusLabel {
  if (status === 'draft') return { label: 'Incomplete', tone: 'grey' };
  if (status === 'paid') return { label: 'Paid', tone: 'green' };
  if (paymentCount > 0) return { label: 'Partial', tone: 'amber' };
  return { label: 'Unpaid', tone: 'rose' };
}

const FINANCE_LABELS: Readonly<Record<string, StatusLabel>> = {
  paid: { label: 'Paid Successfully', tone: 'green' },
  partial: { label: 'Pending', tone: 'amber' },
  pending: { label: 'Pending', tone: 'amber' },
};

/** The finance page's invoice lists' label; anything unknown, drafts included, is incomplete. */
export function financeStatusLabel(status: string | null | undefined): StatusLabel {
  return (status && FINANCE_LABELS[status]) || { label: 'Incomplete', tone: 'grey' };
}
