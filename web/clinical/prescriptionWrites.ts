import type { BackendClient } from '../foundation/backend/createBackendClient';
import {
  insertWithSchemaRetry,
  updateWithSchemaRetry,
} from '../foundation/backend/schemaTolerantWrite';
import type { BackendResult, Row } from '../foundation/backend/types';
import { localDateAndTime, type StoredPrescription } from './prescriptionRows';

type Client = Pick<BackendClient, 'from'>;

/**
 * Stores a new prescription and answers the stored row. A backend without the visit column
 * refuses it rather than storing a prescription that belongs to no visit.
 */
export function insertPrescription(
  client: Client,
  row: Row,
): Promise<BackendResult<StoredPrescription>> {
  return insertWithSchemaRetry<StoredPrescription>(client, 'prescriptions', row, {
    required: ['case_paper_id'],
  });
}

/** Updates a prescription by id and answers the stored row. */
export async function updatePrescription(
  client: Client,
  id: string,
  fields: Row,
): Promise<BackendResult<StoredPrescription>> {
  const { data, error } = await updateWithSchemaRetry<StoredPrescription>(
    client,
    'prescriptions',
    id,
    fields,
  );
  if (error) return { data: null, error };
  const stored = data?.[0];
  if (!stored) return { data: null, error: { message: 'The prescription no longer exists.' } };
  return { data: stored, error: null };
}

/**
 * The appointment a new prescription belongs to: the patient's latest one (any status, any
 * branch), else a completed appointment booked for now in the clinic; null when neither
 * could be had.
 */
export async function linkAppointment(
  client: Client,
  patientId: string,
  clinicId: string | null,
  now: Date = new Date(),
): Promise<string | null> {
  const latest = await client
    .from<{ id: string }>('appointments')
    .select('id')
    .eq('patient_id', patientId)
    .order('date', { ascending: false })
    .limit(1)
    .maybeSingle();
  if (!latest.error && latest.data?.id) return latest.data.id;
  const { date, time } = localDateAndTime(now);
  const inserted = await insertWithSchemaRetry<{ id: string }>(client, 'appointments', {
    patient_id: patientId,
    clinic_id: clinicId,
    date,
    time,
    status: 'completed',
  });
  if (inserted.error) console.error('No appointment for the prescription:', inserted.error.message);
  return inserted.data?.id ?? null;
}
