/** The patient file's writes and the reads behind its downloads, sends and printed file. */
import { backendClient } from '../foundation/backend/backendClient';
import { insertWithSchemaRetry } from '../foundation/backend/schemaTolerantWrite';
import type { BackendError, BackendResult } from '../foundation/backend/types';
import type { ClinicValues } from './patientMessages';
import type { FileClinic } from './patientFile';
import { readProfilePrescription, type ProfilePrescription } from './profileRecords';
import { storedFileType, storedObjectName } from './storedObjectName';

export const UPLOAD_FAILED = 'Could not upload file. Please try again.';
export const SAVE_FAILED = 'Could not save the record.';

/** The bucket a file goes to and the table that keeps its row. */
const STORES = {
  imaging: { bucket: 'xrays', table: 'patient_xrays' },
  documents: { bucket: 'documents', table: 'patient_documents' },
} as const;

/**
 * Stores the file under a fresh name and writes its row. Answers the message to show, or null
 * when both went through. A refused file writes no row; a refused row leaves the file stored.
 */
export async function uploadPatientFile(
  store: keyof typeof STORES,
  file: File,
  fields: Record<string, unknown>,
): Promise<string | null> {
  const { bucket, table } = STORES[store];
  const bucketClient = backendClient.storage.from(bucket);
  const path = storedObjectName(file.name);
  const uploaded = await bucketClient.upload(path, file);
  if (uploaded.error) return UPLOAD_FAILED;
  const row = {
    ...fields,
    file_url: bucketClient.getPublicUrl(path).data.publicUrl,
    file_name: file.name,
    file_type: storedFileType(file),
  };
  const saved =
    store === 'imaging'
      ? await insertWithSchemaRetry(backendClient, table, row)
      : await backendClient.from(table).insert(row);
  return saved.error ? SAVE_FAILED : null;
}

export function removeFileRow(store: keyof typeof STORES, id: string) {
  return backendClient.from(STORES[store].table).delete().eq('id', id);
}

export function deleteInvoiceRow(invoiceId: string) {
  return backendClient.from('invoices').delete().eq('id', invoiceId);
}

/** The invoice with its lines, and its appointment and doctor when it has them, for printing. */
export async function readInvoiceForPrint(invoiceId: string) {
  const [invoiceAnswer, itemsAnswer] = await Promise.all([
    backendClient
      .from<Record<string, unknown> & { id: string }>('invoices')
      .select('*')
      .eq('id', invoiceId)
      .maybeSingle(),
    backendClient
      .from<Record<string, unknown>>('invoice_items')
      .select('*')
      .eq('invoice_id', invoiceId)
      .order('created_at', { ascending: true }),
  ]);
  // A paper printed from a part that failed would show no lines or no doctor as if it had none.
  const failed = invoiceAnswer.error ?? itemsAnswer.error;
  if (failed) return { failed: failed.message };
  const invoice = invoiceAnswer.data;
  if (!invoice) return null;
  let appointment: (Record<string, unknown> & { date?: string | null }) | null = null;
  let doctor: (Record<string, unknown> & { id?: string }) | null = null;
  if (typeof invoice.appointment_id === 'string') {
    const { data, error } = await backendClient
      .from<Record<string, unknown>>('appointments')
      .select('*')
      .eq('id', invoice.appointment_id)
      .maybeSingle();
    if (error) return { failed: error.message };
    appointment = data;
    if (data && typeof data.doctor_id === 'string') {
      const answer = await backendClient
        .from<Record<string, unknown>>('doctors')
        .select('*')
        .eq('id', data.doctor_id)
        .maybeSingle();
      if (answer.error) return { failed: answer.error.message };
      doctor = answer.data;
    }
  }
  return { invoice, items: itemsAnswer.data ?? [], appointment, doctor };
}

const textOf = (value: unknown) => (typeof value === 'string' ? value : '');

/** What the messages say of the clinic; a failed read leaves every value empty. */
export async function readClinicValues(clinicId: string): Promise<ClinicValues> {
  const { data } = await backendClient
    .from<Record<string, unknown>>('clinic_settings')
    .select('google_review_link, clinic_name, phone')
    .eq('clinic_id', clinicId)
    .limit(1);
  const row = data?.[0] ?? {};
  return {
    reviewLink: textOf(row.google_review_link),
    clinicName: textOf(row.clinic_name),
    phone: textOf(row.phone),
  };
}

/**
 * The clinic's heading of the printed file and every prescription of the patient; a failed
 * read is an error, never a file printed without what could not be read.
 */
export async function readPatientFileSources(
  clinicId: string | null,
  patientId: string,
): Promise<BackendResult<{ clinic: FileClinic; prescriptions: ProfilePrescription[] }>> {
  const [settings, prescriptions] = await Promise.all([
    clinicId
      ? backendClient
          .from<Record<string, unknown>>('clinic_settings')
          .select('clinic_name, address, phone')
          .eq('clinic_id', clinicId)
          .limit(1)
      : Promise.resolve({ data: null, error: null }),
    backendClient
      .from<ProfilePrescription>('prescriptions')
      .select('id, created_at, medications')
      .eq('patient_id', patientId)
      .order('created_at', { ascending: false }),
  ]);
  const error = settings.error ?? prescriptions.error;
  if (error) return { data: null, error };
  const row = settings.data?.[0] ?? {};
  const clinic: FileClinic = {
    clinicName: textOf(row.clinic_name),
    address: textOf(row.address),
    phone: textOf(row.phone),
  };
  return {
    data: { clinic, prescriptions: (prescriptions.data ?? []).map(readProfilePrescription) },
    error: null,
  };
}

export interface ConsentTemplateChoice {
  id: string;
  name: string;
}

export function loadConsentTemplates() {
  return backendClient
    .from<ConsentTemplateChoice>('consent_templates')
    .select('id, name')
    .eq('is_active', true)
    .order('name', { ascending: true });
}

export async function insertConsentLink(
  row: Record<string, unknown>,
): Promise<BackendError | null> {
  const { error } = await backendClient.from('consent_links').insert(row);
  return error;
}
