import { clickToChatNumber } from '../foundation/notifications/clickToChat';

/** How long a signing link stays open. */
export const CONSENT_LINK_MINUTES = 5;

/** A `consent_links` row as the paperwork page lists it (the form bodies are fetched to print). */
export interface ConsentLink {
  id: string;
  clinic_id?: string | null;
  template_id: string | null;
  patient_id: string | null;
  token: string;
  status: string;
  expires_at?: string | null;
  signature_name?: string | null;
  signed_at?: string | null;
  created_at?: string | null;
  /** The form's title as it was signed; kept by the backend so later edits never change it. */
  signed_template_name?: string | null;
  consent_templates?: { name?: string | null } | null;
  patients?: { name?: string | null; phone?: string | null } | null;
}

/** The columns of the listed links: no form body and no signature image, which only a print needs. */
export const CONSENT_LINK_LIST_COLUMNS =
  'id, clinic_id, template_id, patient_id, token, status, expires_at, signature_name, signed_at, created_at, signed_template_name, consent_templates(name), patients(name, phone)';

/** The unguessable part of a link: a random UUID without its hyphens (32 lower-case hex digits). */
export function newConsentToken(): string {
  return crypto.randomUUID().replace(/-/g, '');
}

/** The signing page's address for a token, on this web client's own origin. */
export function consentLinkUrl(origin: string, token: string): string {
  return `${origin}/consent/${token}`;
}

/** The creation columns of a new link; the backend writes everything about signing. */
export function newConsentLinkRow(
  templateId: string,
  patientId: string | null,
  clinicId: string | null,
  now: Date,
  token: string = newConsentToken(),
) {
  return {
    template_id: templateId,
    patient_id: patientId,
    token,
    status: 'pending',
    expires_at: new Date(now.getTime() + CONSENT_LINK_MINUTES * 60_000).toISOString(),
    clinic_id: clinicId,
  };
}

/** An HTML text as one line of plain text, for previews: tags become blanks, runs of space one. */
export function htmlToPlainText(html: string | null | undefined): string {
  return (html ?? '')
    .replace(/<[^>]*>/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();
}

/** The number a WhatsApp chat opens for a stored phone. */
export function toWhatsAppPhone(phone: string): string {
  return clickToChatNumber(phone);
}

/**
 * The form's title as the clinic's lists show it: a signed link's own snapshot, the live
 * template's only for a link not signed yet, so an edited or deleted template never changes
 * a signed form. A withdrawn link keeps the name of the deleted template.
 */
export function linkDocumentName(link: ConsentLink): string {
  if (link.status === 'signed' || link.status === 'withdrawn')
    return link.signed_template_name ?? '';
  return link.consent_templates?.name ?? '';
}

/** Who signed: the typed name, else the patient's name on file, else empty. */
export function linkSignerName(link: ConsentLink): string {
  return link.signature_name?.trim() || link.patients?.name?.trim() || '';
}

/** The rows of "signed-forms.csv": header, then one per signed link in list order. */
export function signedFormsCsvRows(links: readonly ConsentLink[]): string[][] {
  return [
    ['Patient', 'Document', 'Signed at'],
    ...links.map((link) => [linkSignerName(link), linkDocumentName(link), link.signed_at ?? '']),
  ];
}
