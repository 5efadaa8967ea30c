export interface WhatsAppSettings {
  whatsapp_mode?: string | null;
  whatsapp_own_number?: string | null;
  whatsapp_own_requested?: boolean | null;
  whatsapp_send_from_own_number?: boolean | null;
  whatsapp_own_business_name?: string | null;
  whatsapp_own_notes?: string | null;
}

export interface WhatsAppRequestForm {
  number: string;
  businessName: string;
  notes: string;
}

export type ConnectionStatus = 'connected' | 'requested' | 'not_connected';

export function connectionStatus(row: WhatsAppSettings | null): ConnectionStatus {
  if (row?.whatsapp_mode === 'own') return 'connected';
  if (row?.whatsapp_own_requested === true) return 'requested';
  return 'not_connected';
}

/** What the number field keeps of typed or pasted text: its first ten digits. */
export function keepTenDigits(text: string): string {
  return text.replace(/\D/g, '').slice(0, 10);
}

/** The refusal of a request, or null when it may be stored. */
export function requestProblem(
  hasRow: boolean,
  number: string,
  businessName: string,
): string | null {
  if (!hasRow) return 'No clinic record found.';
  if (!number || number.replace(/\D/g, '').length !== 10)
    return 'Enter a valid 10-digit WhatsApp number.';
  if (!businessName.trim()) return 'Business name is required.';
  return null;
}

/** The settings row's change for a request: the number and everything the set-up call needs. */
export function requestUpdate(form: WhatsAppRequestForm) {
  return {
    whatsapp_own_number: `91${form.number.trim()}`,
    whatsapp_own_requested: true,
    whatsapp_own_business_name: form.businessName.trim(),
    whatsapp_own_notes: form.notes.trim() || null,
  };
}
