/**
 * The patient list worked out over whole rows, as the server's list procedures select it: the
 * reference the paged list's tests check it against, and the stand-in server they read from.
 */
import type { BackendResult } from '../foundation/backend/types';
import {
  registeredBounds,
  type PatientListFilters,
  type RegisteredBounds,
} from './patientListFilters';
import type { ListedPatient, PatientListSummary } from './patientData';
import { registrationInstant, type AppointmentRow, type PatientRow } from './patientRecords';

/** A stored patient with every column the list reads empty, but for `row`'s. */
export function storedPatient(
  row: Pick<PatientRow, 'id' | 'name'> & Partial<PatientRow>,
): PatientRow {
  return {
    phone: null,
    age: null,
    gender: null,
    date_of_birth: null,
    address: null,
    treatment: null,
    blood_group: null,
    allergies: null,
    referred_by: null,
    registered_at: null,
    created_at: null,
    ...row,
  };
}

/** Each patient's 1-based place in the whole list (newest first), in one pass. */
export function patientPlaces(patients: readonly PatientRow[]): Map<string, number> {
  const places = new Map<string, number>();
  patients.forEach((patient, index) => places.set(patient.id, index + 1));
  return places;
}

const visitKey = (row: AppointmentRow) => `${row.date}T${row.time || '00:00'}`;

/**
 * Per patient, the latest of their appointments as "YYYY-MM-DDTHH:MM" text (an empty time
 * counts as midnight), whatever the status: future and cancelled visits count too.
 */
export function lastVisits(appointments: readonly AppointmentRow[]): Map<string, string> {
  const latest = new Map<string, string>();
  for (const row of appointments) {
    if (!row.patient_id || !row.date) continue;
    const key = visitKey(row);
    const known = latest.get(row.patient_id);
    if (known === undefined || key > known) latest.set(row.patient_id, key);
  }
  return latest;
}

/** The patients with at least one appointment on the day, whatever its status. */
export function patientsBookedOn(
  appointments: readonly AppointmentRow[],
  date: string,
): Set<string> {
  const ids = new Set<string>();
  for (const row of appointments) {
    if (row.patient_id && row.date === date) ids.add(row.patient_id);
  }
  return ids;
}

/** Whether a registration instant falls within the bounds (none: every instant). */
export function withinBounds(instant: string | null | undefined, bounds: RegisteredBounds | null) {
  if (!bounds) return true;
  const t = instant ? Date.parse(instant) : Number.NaN;
  if (Number.isNaN(t)) return false;
  return (
    (bounds.from === null || t >= Date.parse(bounds.from)) &&
    (bounds.until === null || t < Date.parse(bounds.until))
  );
}

/** Whether a patient passes the gender, treatment and registration filters. */
export function matchesFilters(
  patient: PatientRow,
  filters: PatientListFilters,
  now: Date,
): boolean {
  if (
    filters.genderFilter !== 'all' &&
    (patient.gender ?? '').toLowerCase() !== filters.genderFilter
  ) {
    return false;
  }
  if (filters.treatmentFilter !== 'all' && patient.treatment !== filters.treatmentFilter) {
    return false;
  }
  return withinBounds(registrationInstant(patient), registeredBounds(filters, now));
}

/** Every distinct non-empty value of the column as stored, in first-seen order. */
export function distinctValues(
  patients: readonly PatientRow[],
  column: 'gender' | 'treatment',
): string[] {
  const seen = new Set<string>();
  for (const patient of patients) {
    const value = patient[column];
    if (value) seen.add(value);
  }
  return [...seen];
}

/** A clinic as the stand-in server holds it: patients newest first, the branch's appointments. */
export interface ListWorld {
  patients: PatientRow[];
  appointments: AppointmentRow[];
}

type Args = Record<string, unknown>;
const text = (args: Args, name: string) =>
  typeof args[name] === 'string' ? (args[name] as string) : null;

/** `patient_list_page` over the whole rows, answering what the procedure answers. */
function listPage(world: ListWorld, args: Args): ListedPatient[] {
  const day = text(args, 'p_day');
  const search = text(args, 'p_search') ?? '';
  const gender = text(args, 'p_gender');
  const treatment = text(args, 'p_treatment');
  const from = text(args, 'p_registered_from');
  const until = text(args, 'p_registered_until');
  const afterAt = text(args, 'p_after_created_at');
  const afterId = text(args, 'p_after_id');
  const heldPlace = typeof args.p_after_place === 'number' ? args.p_after_place : null;
  const limit = typeof args.p_limit === 'number' ? args.p_limit : 100;
  const booked = day ? patientsBookedOn(world.appointments, day) : null;
  const latest = lastVisits(world.appointments);
  const out: ListedPatient[] = [];
  const upToStart = (patient: PatientRow) => {
    const at = patient.created_at ?? '';
    return afterAt !== null && (at > afterAt || (at === afterAt && patient.id <= (afterId ?? '')));
  };
  // A held place numbers the page on from the row it follows, as the rows stand now.
  const shift = heldPlace === null ? 0 : heldPlace - world.patients.filter(upToStart).length;
  world.patients.forEach((patient, index) => {
    if (out.length >= limit) return;
    if (upToStart(patient)) return;
    if (booked && !booked.has(patient.id)) return;
    if (
      search &&
      !patient.name.toLowerCase().includes(search.toLowerCase()) &&
      !(patient.phone ?? '').includes(search)
    )
      return;
    if (gender !== null && (patient.gender ?? '').toLowerCase() !== gender) return;
    if (treatment !== null && patient.treatment !== treatment) return;
    if (!withinBounds(registrationInstant(patient), from || until ? { from, until } : null)) return;
    const visits = world.appointments.filter((row) => row.patient_id === patient.id);
    out.push({
      ...patient,
      place: index + 1 + shift,
      last_visit: latest.get(patient.id) ?? null,
      next_visit: null,
      visit_count: visits.length,
    });
  });
  return out;
}

/**
 * The list's procedures over `world`, as the backend client's `rpc` answers them; `fail`
 * names the procedure calls that answer an error instead.
 */
export function listServer(
  world: ListWorld,
  fail: (name: string, args: Args) => boolean = () => false,
) {
  return async (name: string, args: Args = {}): Promise<BackendResult<unknown>> => {
    if (fail(name, args)) return { data: null, error: { message: 'server down' } };
    if (name === 'patient_list_page') return { data: listPage(world, args), error: null };
    if (name === 'patient_list_summary') {
      const summary: PatientListSummary = {
        total: world.patients.length,
        genders: distinctValues(world.patients, 'gender'),
        treatments: distinctValues(world.patients, 'treatment'),
      };
      return { data: summary, error: null };
    }
    return { data: null, error: { message: `no procedure ${name}` } };
  };
}
