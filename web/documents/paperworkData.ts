import { backendClient } from '../foundation/backend/backendClient';
import { searchPatientsByNameOrPhone } from '../foundation/backend/patientSearch';
import {
  findMissingColumn,
  insertWithSchemaRetry,
} from '../foundation/backend/schemaTolerantWrite';
import type { BackendError, BackendResult } from '../foundation/backend/types';
import { CONSENT_LINK_LIST_COLUMNS, newConsentLinkRow, type ConsentLink } from './consentLinks';

export interface ConsentTemplate {
  id: string;
  clinic_id?: string | null;
  name: string;
  content: string;
  is_active: boolean;
  created_at?: string | null;
}

export interface PatientMatch {
  id: string;
  name: string | null;
  phone: string | null;
}

/**
 * Runs a read filtered by the clinic, and once more without the filter only when the backend
 * says the table has no `clinic_id` column; without a clinic id it reads unfiltered.
 */
export async function queryWithClinicFallback<T>(
  build: (filterByClinic: boolean) => PromiseLike<BackendResult<T>>,
  clinicId: string | null,
): Promise<BackendResult<T>> {
  if (!clinicId) return build(false);
  const filtered = await build(true);
  if (findMissingColumn(filtered.error, { clinic_id: clinicId }) === 'clinic_id') {
    return build(false);
  }
  return filtered;
}

/** The clinic's templates, oldest first. */
export function loadConsentTemplates(
  clinicId: string | null,
): Promise<BackendResult<ConsentTemplate[]>> {
  return queryWithClinicFallback((byClinic) => {
    const query = backendClient.from<ConsentTemplate>('consent_templates').select('*');
    return (byClinic ? query.eq('clinic_id', clinicId) : query).order('created_at', {
      ascending: true,
    });
  }, clinicId);
}

/** The clinic's links, newest first, without form bodies or signature images. */
export function loadConsentLinks(clinicId: string | null): Promise<BackendResult<ConsentLink[]>> {
  return queryWithClinicFallback((byClinic) => {
    const query = backendClient
      .from<ConsentLink>('consent_links')
      .select(CONSENT_LINK_LIST_COLUMNS);
    return (byClinic ? query.eq('clinic_id', clinicId) : query).order('created_at', {
      ascending: false,
    });
  }, clinicId);
}

export interface Paperwork {
  templates: ConsentTemplate[];
  links: ConsentLink[];
}

/** The clinic's templates and links together: the page draws neither until both are read. */
export async function loadPaperwork(clinicId: string | null): Promise<BackendResult<Paperwork>> {
  const [templates, links] = await Promise.all([
    loadConsentTemplates(clinicId),
    loadConsentLinks(clinicId),
  ]);
  const error = templates.error ?? links.error;
  if (error) return { data: null, error };
  return { data: { templates: templates.data ?? [], links: links.data ?? [] }, error: null };
}

/** The clinic's name for messages; empty when there is none or the read failed. */
export async function readClinicName(): Promise<string> {
  const { data, error } = await backendClient
    .from<{ clinic_name: string | null }>('clinic_settings')
    .select('clinic_name')
    .limit(1)
    .maybeSingle();
  if (error) console.error('Could not read the clinic name:', error.message);
  return data?.clinic_name ?? '';
}

export interface TemplateFields {
  name: string;
  content: string;
  isActive: boolean;
}

/** Updates the template of `id`, or inserts a new one for the clinic; answers the error. */
export async function saveConsentTemplate(
  id: string | null,
  fields: TemplateFields,
  clinicId: string | null,
): Promise<BackendError | null> {
  const row = { name: fields.name.trim(), content: fields.content, is_active: fields.isActive };
  if (id) {
    const { error } = await backendClient.from('consent_templates').update(row).eq('id', id);
    return error;
  }
  const { error } = await insertWithSchemaRetry(backendClient, 'consent_templates', {
    ...row,
    clinic_id: clinicId,
  });
  return error;
}

export async function deleteConsentTemplate(id: string): Promise<BackendError | null> {
  const { error } = await backendClient.from('consent_templates').delete().eq('id', id);
  return error;
}

/** Inserts the forms in order, active, stopping at the first error; answers how many went in. */
export async function addConsentTemplates(
  forms: readonly { name: string; content: string }[],
  clinicId: string | null,
): Promise<{ added: number; error: BackendError | null }> {
  let added = 0;
  for (const form of forms) {
    const { error } = await insertWithSchemaRetry(backendClient, 'consent_templates', {
      name: form.name,
      content: form.content,
      is_active: true,
      clinic_id: clinicId,
    });
    if (error) return { added, error };
    added += 1;
  }
  return { added, error: null };
}

/** Makes a pending link for the template (and patient); answers its token. */
export async function createConsentLink(
  templateId: string,
  patientId: string | null,
  clinicId: string | null,
): Promise<BackendResult<string>> {
  const row = newConsentLinkRow(templateId, patientId, clinicId, new Date());
  const { error } = await insertWithSchemaRetry(backendClient, 'consent_links', row);
  return error ? { data: null, error } : { data: row.token, error: null };
}

/**
 * At most 8 patients of the root clinic whose name or phone contains the text, any letter
 * case; the text is only ever a filter value. A failed search is an error, never "no patients".
 */
export function searchConsentPatients(
  rootClinicId: string | null,
  text: string,
): Promise<BackendResult<PatientMatch[]>> {
  return searchPatientsByNameOrPhone<PatientMatch>(backendClient, text, {
    columns: 'id, name, phone',
    rootClinicId,
    limit: 8,
  });
}

/** What a print of a link needs beyond the list: the bodies as signed or as now, the signature. */
export interface LinkPrintFields {
  signed_content?: string | null;
  signature_data_url?: string | null;
  consent_templates?: { content?: string | null } | null;
}

export async function loadLinkForPrint(id: string): Promise<BackendResult<LinkPrintFields>> {
  const { data, error } = await backendClient
    .from<LinkPrintFields>('consent_links')
    .select('signed_content, signature_data_url, consent_templates(content)')
    .eq('id', id)
    .maybeSingle();
  if (error) return { data: null, error };
  if (!data) return { data: null, error: { message: 'The consent form is no longer there.' } };
  return { data, error: null };
}
