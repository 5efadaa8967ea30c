/** The support team's own contact details. */
export const SUPPORT_PHONE = '+919000000000';
export const SUPPORT_PHONE_DISPLAY = '+91 9000000000';
export const SUPPORT_EMAIL = 'support@veltrano.app';
export const SUPPORT_WHATSAPP_NUMBER = '919000000000';

export const SUPPORT_GREETING = 'Hi Veltrano support team, I need help.';

/** The click-to-chat link to the support number with `text` as the prepared message. */
export function supportChatLink(text: string): string {
  return `https://wa.me/${SUPPORT_WHATSAPP_NUMBER}?text=${encodeURIComponent(text)}`;
}

export const TICKET_CATEGORIES = [
  'General',
  'Setup',
  'Billing',
  'Appointments',
  'Patients',
  'Technical Issue',
  'Other',
] as const;

export const TICKET_PRIORITIES = [
  { value: 'low', label: 'Low' },
  { value: 'normal', label: 'Normal' },
  { value: 'high', label: 'High' },
  { value: 'urgent', label: 'Urgent' },
] as const;

const STATUS_TONES: Record<string, string> = {
  open: 'amber',
  submitted: 'amber',
  in_progress: 'blue',
  under_review: 'blue',
  planned: 'violet',
  resolved: 'emerald',
  shipped: 'emerald',
  closed: 'grey',
  declined: 'grey',
};

export function supportStatusTone(status: string | null): string {
  return (status && STATUS_TONES[status]) || 'grey';
}

/** "under_review" as "Under Review". */
export function supportStatusLabel(status: string | null): string {
  return (status ?? '')
    .replace(/_/g, ' ')
    .split(' ')
    .map((word) => (word ? word[0].toUpperCase() + word.slice(1) : word))
    .join(' ');
}
