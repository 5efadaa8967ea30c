import { useCallback, useEffect, useState } from 'react';
import { readPatientAppointments } from './patientData';
import type { AppointmentRow } from './patientRecords';

/** The patient's appointments at the branch, as far as they have been read. */
export type ProfileAppointments =
  | { kind: 'loading' }
  | { kind: 'failed'; retry(): void }
  | { kind: 'read'; rows: readonly AppointmentRow[] };

/**
 * Reads the patient's appointments at the branch on every opening of the profile. A failed read
 * says so (with a retry), so that it is never shown as a patient with nothing booked; a read
 * for a patient no longer shown is dropped.
 */
export function useProfileAppointments(
  clinicId: string | null,
  patientId: string,
  openCount: number,
): ProfileAppointments {
  const [answer, setAnswer] = useState<{
    patientId: string;
    rows: AppointmentRow[] | null;
  } | null>(null);
  const [attempt, setAttempt] = useState(0);
  const retry = useCallback(() => {
    setAnswer(null);
    setAttempt((count) => count + 1);
  }, []);

  useEffect(() => {
    if (!clinicId) return;
    let current = true;
    void readPatientAppointments(clinicId, patientId).then(({ data, error }) => {
      if (!current) return;
      if (error) console.error('Could not read the appointments:', error.message);
      setAnswer({ patientId, rows: error ? null : (data ?? []) });
    });
    return () => {
      current = false;
    };
  }, [clinicId, patientId, openCount, attempt]);

  if (answer?.patientId !== patientId) return { kind: 'loading' };
  if (answer.rows === null) return { kind: 'failed', retry };
  return { kind: 'read', rows: answer.rows };
}
