import type { BackendError } from '../foundation/backend/types';
import { linkDocumentName, linkSignerName, type ConsentLink } from './consentLinks';
import { paperDateOf, paperDateTimeOf, todaysPaperDate } from './paperDates';
import type { ConsentDoc } from './paperTypes';
import { loadLinkForPrint, type ConsentTemplate, type LinkPrintFields } from './paperworkData';
import { printConsentForm } from './printDocuments';

export const POPUPS_BLOCKED = 'Please allow popups for this site.';

/** A template printed as a sample form. */
export function templateConsentDoc(template: ConsentTemplate, now = new Date()): ConsentDoc {
  return {
    patientName: 'Sample Patient',
    patientId: '—',
    date: todaysPaperDate(now),
    documentName: template.name,
    bodyHtml: template.content,
  };
}

/**
 * A link's form as it prints: a signed link from its own snapshot, so edits to the template
 * never reach it; an unsigned link from the live template.
 */
export function linkConsentDoc(link: ConsentLink, fields: LinkPrintFields): ConsentDoc {
  const signed = link.status === 'signed';
  return {
    patientName: linkSignerName(link) || 'Sample Patient',
    patientId: '—',
    date: paperDateTimeOf(link.signed_at) || paperDateOf(link.created_at),
    documentName: linkDocumentName(link),
    bodyHtml: (signed ? fields.signed_content : fields.consent_templates?.content) ?? '',
    signatureDataUrl: fields.signature_data_url ?? null,
  };
}

/** Fetches the link's body and signature and prints it; answers the message to show, if any. */
export async function printConsentLink(link: ConsentLink): Promise<string | null> {
  const { data, error } = await loadLinkForPrint(link.id);
  if (error || !data) return `Could not load the form: ${(error as BackendError).message}`;
  return (await printConsentForm(linkConsentDoc(link, data))) ? null : POPUPS_BLOCKED;
}
