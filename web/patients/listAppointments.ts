// The appointment rows the patient list works out the day's patients and their last visits
// from. A branch of many years has hundreds of thousands: the Today's tab reads the picked
// day's patients and only their appointments; the All tab, which shows everyone's last
// visit, reads every appointment once.
import type { BackendResult } from '../foundation/backend/types';
import {
  readBranchAppointments,
  readBranchDayPatients,
  readPatientsAppointments,
} from './patientData';
import type { AppointmentRow } from './patientRecords';

/** What a set of rows holds: every patient's appointments, or those of one day's patients. */
export type ListCoverage = { kind: 'all' } | { kind: 'day'; date: string };

// A read names at most this many patients (the server takes 200 values in all).
const PATIENTS_PER_READ = 150;

export function coverageFor(tab: 'todays' | 'all', pickedDate: string): ListCoverage {
  return tab === 'all' ? { kind: 'all' } : { kind: 'day', date: pickedDate };
}

/** Whether rows read for `held` serve a list that needs `needed`. */
export function covers(held: ListCoverage, needed: ListCoverage): boolean {
  return held.kind === 'all' || (needed.kind === 'day' && needed.date === held.date);
}

export async function readListAppointments(
  clinicId: string,
  coverage: ListCoverage,
): Promise<BackendResult<AppointmentRow[]>> {
  if (coverage.kind === 'all') return readBranchAppointments(clinicId);
  const day = await readBranchDayPatients(clinicId, coverage.date);
  if (day.error) return { data: null, error: day.error };
  const ids = [
    ...new Set((day.data ?? []).flatMap((row) => (row.patient_id ? [row.patient_id] : []))),
  ];
  const parts = await Promise.all(
    Array.from({ length: Math.ceil(ids.length / PATIENTS_PER_READ) }, (_, n) =>
      readPatientsAppointments(
        clinicId,
        ids.slice(n * PATIENTS_PER_READ, (n + 1) * PATIENTS_PER_READ),
      ),
    ),
  );
  const failed = parts.find((part) => part.error);
  if (failed) return { data: null, error: failed.error };
  return { data: parts.flatMap((part) => part.data ?? []), error: null };
}
