import { resolveAccent } from './paperValues';

/** A link as `get_consent_link` answers it. */
export interface SigningLink {
  patient_name?: string | null;
  patient_ref?: string | null;
  status?: string | null;
  signed_at?: string | null;
  template_name?: string | null;
  template_content?: string | null;
  signature_data_url?: string | null;
  clinic_name?: string | null;
  clinic_logo_url?: string | null;
  clinic_address?: string | null;
  clinic_accent_color?: string | null;
}

export const ALREADY_USED_MESSAGE = 'This link has already been used or is no longer active.';

/** The first thing that stops a signing, in the order the patient is told; null when none. */
export function signingProblem(
  fullName: string,
  signature: string | null,
  confirmed: boolean,
): string | null {
  if (!fullName.trim()) return 'Please enter your full name.';
  if (!signature) return 'Please sign in the box above.';
  if (!confirmed) return 'Please confirm you have read and understood this form.';
  return null;
}

/** Which card the page shows for a link's status. */
export function signingView(
  status: string | null | undefined,
): 'expired' | 'withdrawn' | 'signed' | 'form' {
  if (status === 'expired') return 'expired';
  // The clinic deleted the form while the link waited: there is nothing left to sign.
  if (status === 'withdrawn') return 'withdrawn';
  if (status === 'signed') return 'signed';
  return 'form';
}

/** The clinic's colour for the page, or the default violet when it is not "#" and six hex digits. */
export function signingAccent(link: SigningLink): string {
  return resolveAccent(link.clinic_accent_color);
}

/** The first link of the procedure's answer, or null for anything that is not a row. */
export function firstSigningLink(data: unknown): SigningLink | null {
  const first = Array.isArray(data) ? data[0] : null;
  return first && typeof first === 'object' ? (first as SigningLink) : null;
}
