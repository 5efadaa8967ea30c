/** The profile's six reads of one patient's file, and its writes. */
import { backendClient } from '../foundation/backend/backendClient';
import type { ProfileInvoice, ProfilePrescription } from './profileRecords';

export { readCasePapers as loadCasePapers } from './patientData';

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
  return backendClient
    .from<ProfilePrescription>('prescriptions')
    .select(
      'id, created_at, medications, advice, chief_complaint, diagnosis, follow_up_date, general_instructions',
    )
    .eq('patient_id', patientId)
    .order('created_at', { ascending: false })
    .limit(10);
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
