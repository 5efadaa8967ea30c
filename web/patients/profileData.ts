/** The profile's six reads of one patient's file, and its writes. */
import { backendClient } from '../foundation/backend/backendClient';
import type { BackendResult } from '../foundation/backend/types';
import { readCasePapers } from './patientData';
import {
  readProfileCasePaper,
  readProfilePrescription,
  type ProfileCasePaper,
  type ProfileInvoice,
  type ProfilePrescription,
} from './profileRecords';

/** The rows of a read, each read by `read`; a failure stays a failure. */
async function readRows<Row, Shown>(
  query: PromiseLike<BackendResult<Row[]>>,
  read: (row: Row) => Shown,
): Promise<BackendResult<Shown[]>> {
  const { data, error } = await query;
  return { data: error ? null : (data ?? []).map(read), error };
}

export function loadCasePapers(patientId: string): Promise<BackendResult<ProfileCasePaper[]>> {
  return readRows(readCasePapers(patientId), readProfileCasePaper);
}

export function loadPatientInvoices(patientId: string) {
  return backendClient
    .from<ProfileInvoice>('invoices')
    .select(
      'id, invoice_number, total_amount, paid_amount, status, created_at, invoice_discounts(amount, discount_amount, discount_value, discount_type)',
    )
    .eq('patient_id', patientId)
    .order('created_at', { ascending: false });
}

export function loadPatientPrescriptions(patientId: string) {
  return readRows(
    backendClient
      .from<ProfilePrescription>('prescriptions')
      .select(
        'id, created_at, medications, advice, chief_complaint, diagnosis, follow_up_date, general_instructions',
      )
      .eq('patient_id', patientId)
      .order('created_at', { ascending: false })
      .limit(10),
    readProfilePrescription,
  );
}

export function loadImaging(patientId: string) {
  return backendClient
    .from<Record<string, unknown> & { id: string }>('patient_xrays')
    .select('*')
    .eq('patient_id', patientId)
    .order('created_at', { ascending: false });
}

export function loadPatientDocuments(patientId: string) {
  return backendClient
    .from<Record<string, unknown> & { id: string }>('patient_documents')
    .select('*')
    .eq('patient_id', patientId)
    .order('created_at', { ascending: false });
}

export function loadPatientConsentLinks(patientId: string) {
  return backendClient
    .from<Record<string, unknown> & { id: string }>('consent_links')
    .select('*, consent_templates(name, content)')
    .eq('patient_id', patientId)
    .order('created_at', { ascending: false });
}

export function deleteCasePaperRow(casePaperId: string) {
  return backendClient.from('case_papers').delete().eq('id', casePaperId);
}
