/** The patients pages' reads and writes through the one backend client. */
import { backendClient } from '../foundation/backend/backendClient';
import { containsPattern } from '../foundation/backend/filterEncoding';
import {
  insertWithSchemaRetry,
  updateWithSchemaRetry,
} from '../foundation/backend/schemaTolerantWrite';
import type { BackendResult } from '../foundation/backend/types';
import type { RegisteredBounds } from './patientListFilters';
import type { AppointmentRow, PatientRow } from './patientRecords';

/** A patient as the list shows them: the row, their place in the whole list, their visits. */
export type ListedPatient = PatientRow & {
  /** 1-based, in the whole list newest first, whatever narrows it. */
  place: number | null;
  /** "YYYY-MM-DDTHH:MM" of the latest appointment at the branch, whatever its status. */
  last_visit: string | null;
  /** The first pending or confirmed appointment from today on. */
  next_visit: string | null;
  visit_count: number;
};

/** What the list asks the server for: the Today's tab's day, or the All tab's filters. */
export interface PatientListQuery {
  /** The patients booked at the branch that day (YYYY-MM-DD); null: every patient. */
  day: string | null;
  search: string;
  /** Lower-case. */
  gender: string | null;
  treatment: string | null;
  registered: RegisteredBounds | null;
}

export interface PatientListSummary {
  total: number;
  genders: string[];
  treatments: string[];
}

/** The largest page the server answers. */
export const LARGEST_LIST_PAGE = 500;

const NO_ANSWER = { message: 'The server sent no answer.' };

/**
 * One page of the list: the patients the query selects, newest first, after `start` (the last
 * row of the page before; null: from the top). The page is numbered on from the start's place,
 * so the server need not count the patients before it. `today` is the local date next visits
 * count from.
 */
export async function readPatientListPage(
  query: PatientListQuery,
  start: Pick<ListedPatient, 'created_at' | 'id' | 'place'> | null,
  limit: number,
  today: string,
): Promise<BackendResult<ListedPatient[]>> {
  const { data, error } = await backendClient.rpc<unknown>('patient_list_page', {
    p_day: query.day,
    p_search: query.search || null,
    p_gender: query.gender,
    p_treatment: query.treatment,
    p_registered_from: query.registered?.from ?? null,
    p_registered_until: query.registered?.until ?? null,
    p_today: today,
    p_limit: limit,
    ...(start ? { p_after_created_at: start.created_at, p_after_id: start.id } : {}),
    ...(start && heldPlace(start.place) ? { p_after_place: start.place } : {}),
  });
  if (error) return { data: null, error };
  if (!Array.isArray(data)) return { data: null, error: NO_ANSWER };
  // Rows without an id cannot be shown or opened; the rest are read as they come.
  const rows = data.filter(
    (row): row is ListedPatient =>
      typeof row === 'object' && row !== null && typeof (row as { id?: unknown }).id === 'string',
  );
  return { data: rows, error: null };
}

// A place the server numbered, as it takes one back; any other the server counts afresh.
const heldPlace = (place: unknown): place is number =>
  typeof place === 'number' && Number.isSafeInteger(place) && place >= 1;

const texts = (value: unknown) =>
  Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string' && v !== '') : [];

/** How many patients the clinic has, and the genders and treatments its filters offer. */
export async function readPatientListSummary(): Promise<BackendResult<PatientListSummary>> {
  const { data, error } = await backendClient.rpc<Record<string, unknown>>(
    'patient_list_summary',
    {},
  );
  if (error) return { data: null, error };
  const total = Number(data?.total);
  if (!data || !Number.isFinite(total)) return { data: null, error: NO_ANSWER };
  return {
    data: { total, genders: texts(data.genders), treatments: texts(data.treatments) },
    error: null,
  };
}

/** One patient by id, with every column the list's rows hold; null when none is readable. */
// Row ids are UUIDs: an address naming anything else names no patient, and the server would
// only refuse the read as malformed.
const ROW_ID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

export async function readPatient(patientId: string) {
  if (!ROW_ID.test(patientId)) return { data: null, error: null };
  return backendClient.from<PatientRow>('patients').select('*').eq('id', patientId).maybeSingle();
}

/**
 * The patient's place in the root clinic's list (newest first, then by id), counted by the
 * server: one more than the patients before it.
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

/**
 * One page of every patient the signed-in clinician may read, at all their clinics, by name
 * (then by id), after `start` (the last row of the page before; null: from the top). With a
 * search, those whose name or phone holds it, letter case aside.
 */
export async function readReadablePatientsPage(
  search: string,
  start: Pick<PatientRow, 'name' | 'id'> | null,
  limit: number,
): Promise<BackendResult<PatientRow[]>> {
  let query = backendClient.from<PatientRow>('patients').select('*');
  if (search) {
    const pattern = containsPattern(search);
    query = query.or([
      { column: 'name', operator: 'ilike', value: pattern },
      { column: 'phone', operator: 'ilike', value: pattern },
    ]);
  }
  // After the start: a later name, or the same name and a later id.
  if (start) {
    query = query.gte('name', start.name).or([
      { column: 'name', operator: 'gt', value: start.name },
      { column: 'id', operator: 'gt', value: start.id },
    ]);
  }
  const { data, error } = await query.order('name').order('id').limit(limit);
  if (error) return { data: null, error };
  if (!Array.isArray(data)) return { data: null, error: NO_ANSWER };
  return { data, error: null };
}

/** How many patients the signed-in clinician may read, at all their clinics. */
export async function countReadablePatients(): Promise<BackendResult<number>> {
  const { count, error } = await backendClient
    .from('patients')
    .select('id', { count: 'exact', head: true });
  if (error) return { data: null, error };
  return count === null ? { data: null, error: NO_ANSWER } : { data: count, error: null };
}

/** A patient's appointments at every clinic returned, newest first, with what was done. */
export function readPatientVisits(patientId: string) {
  return backendClient
    .from<AppointmentRow>('appointments')
    .select('*, doctors(name), treatments(*), prescriptions(*), invoices(*)')
    .eq('patient_id', patientId)
    .order('date', { ascending: false });
}
