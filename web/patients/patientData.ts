/** The patients pages' reads and writes through the one backend client. */
import { backendClient } from '../foundation/backend/backendClient';
import {
  insertWithSchemaRetry,
  updateWithSchemaRetry,
} from '../foundation/backend/schemaTolerantWrite';
import type { BackendResult } from '../foundation/backend/types';
import type { AppointmentRow, PatientRow } from './patientRecords';

/**
 * The root clinic's patients, newest first. Rows made in the same instant (a fast import)
 * are ordered by id, so a reload never swaps two shown numbers.
 */
export function readClinicPatients(rootClinicId: string) {
  return backendClient
    .from<PatientRow>('patients')
    .select('*')
    .eq('clinic_id', rootClinicId)
    .order('created_at', { ascending: false })
    .order('id', { ascending: true });
}

/** One patient by id, with every column the list's rows hold; null when none is readable. */
export function readPatient(patientId: string) {
  return backendClient.from<PatientRow>('patients').select('*').eq('id', patientId).maybeSingle();
}

/**
 * The patient's place in the root clinic's list (`readClinicPatients`' order: newest first,
 * then by id), counted by the server: one more than the patients before it.
 */
export async function readPatientPlace(
  rootClinicId: string,
  patient: Pick<PatientRow, 'id' | 'created_at'>,
): Promise<{ data: number | null; error: { message: string } | null }> {
  if (!patient.created_at) return { data: null, error: null };
  const before = (sameInstant: boolean) => {
    const query = backendClient
      .from('patients')
      .select('id', { count: 'exact', head: true })
      .eq('clinic_id', rootClinicId);
    return sameInstant
      ? query.eq('created_at', patient.created_at as string).lt('id', patient.id)
      : query.gt('created_at', patient.created_at as string);
  };
  const [newer, tied] = await Promise.all([before(false), before(true)]);
  const error = newer.error ?? tied.error;
  if (error) return { data: null, error };
  return { data: (newer.count ?? 0) + (tied.count ?? 0) + 1, error: null };
}

/**
 * Every appointment of the branch, whatever its date or status, with the columns the list
 * works out last visits and the day's patients from. Ordered by patient, so that each
 * patient's id comes in one run and a large branch's answer compresses well.
 */
export function readBranchAppointments(clinicId: string) {
  return backendClient
    .from<AppointmentRow>('appointments')
    .select('patient_id, date, time')
    .eq('clinic_id', clinicId)
    .order('patient_id', { ascending: true });
}

/** The patients with an appointment of the branch on the day (YYYY-MM-DD), once per row. */
export function readBranchDayPatients(clinicId: string, date: string) {
  return backendClient
    .from<Pick<AppointmentRow, 'patient_id'>>('appointments')
    .select('patient_id')
    .eq('clinic_id', clinicId)
    .eq('date', date);
}

/** The branch's appointments of the given patients, with the columns the list uses. */
export function readPatientsAppointments(clinicId: string, patientIds: readonly string[]) {
  return backendClient
    .from<AppointmentRow>('appointments')
    .select('patient_id, date, time')
    .eq('clinic_id', clinicId)
    .in('patient_id', patientIds);
}

/** One patient's appointments at the branch, with the doctor's name, as the profile shows them. */
export function readPatientAppointments(clinicId: string, patientId: string) {
  return backendClient
    .from<AppointmentRow>('appointments')
    .select('*, patients(name, phone), doctors(name)')
    .eq('clinic_id', clinicId)
    .eq('patient_id', patientId);
}

export interface CasePaperSummary {
  id: string;
  visit_number: number | null;
  status: string | null;
  created_at: string | null;
  [column: string]: unknown;
}

/** A patient's case papers, highest visit number first. */
export function readCasePapers(patientId: string) {
  return backendClient
    .from<CasePaperSummary>('case_papers')
    .select(
      'id, visit_number, status, chief_complaints, created_at, doctor_name, dental_chart, next_visit',
    )
    .eq('patient_id', patientId)
    .order('visit_number', { ascending: false });
}

/** How many case papers a patient has (a count, no rows). */
export async function countCasePapers(patientId: string): Promise<number | null> {
  const { count, error } = await backendClient
    .from('case_papers')
    .select('id', { count: 'exact', head: true })
    .eq('patient_id', patientId);
  return error ? null : count;
}

export function deletePatientRow(patientId: string) {
  return backendClient.from('patients').delete().eq('id', patientId);
}

/** Inserts a patient, reading back the new row. */
export function insertPatient(row: Record<string, unknown>): Promise<BackendResult<PatientRow>> {
  return insertWithSchemaRetry<PatientRow>(backendClient, 'patients', row);
}

export function updatePatient(
  patientId: string,
  changes: Record<string, unknown>,
): Promise<BackendResult<PatientRow[]>> {
  return updateWithSchemaRetry<PatientRow>(backendClient, 'patients', patientId, changes);
}

/** Every patient the signed-in clinician may read, at all their clinics, by name. */
export function readReadablePatients() {
  return backendClient.from<PatientRow>('patients').select('*').order('name', { ascending: true });
}

/** A patient's appointments at every clinic returned, newest first, with what was done. */
export function readPatientVisits(patientId: string) {
  return backendClient
    .from<AppointmentRow>('appointments')
    .select('*, doctors(name), treatments(*), prescriptions(*), invoices(*)')
    .eq('patient_id', patientId)
    .order('date', { ascending: false });
}
