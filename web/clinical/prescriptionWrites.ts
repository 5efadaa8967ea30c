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
 * branch), else a completed appointment booked for now in the clinic. A failed read books
 * nothing: the patient may well have an appointment, and a second one would be made for it.
 */
export async function linkAppointment(
  client: Client,
  patientId: string,
  clinicId: string | null,
  now: Date = new Date(),
): Promise<BackendResult<string>> {
  const latest = await client
    .from<{ id: string }>('appointments')
    .select('id')
    .eq('patient_id', patientId)
    .order('date', { ascending: false })
    .limit(1)
    .maybeSingle();
  if (latest.error) return { data: null, error: latest.error };
  if (latest.data?.id) return { data: latest.data.id, error: null };
  const { date, time } = localDateAndTime(now);
  const inserted = await insertWithSchemaRetry<{ id: string }>(client, 'appointments', {
    patient_id: patientId,
    clinic_id: clinicId,
    date,
    time,
    status: 'completed',
  });
  if (inserted.error) return { data: null, error: inserted.error };
  if (!inserted.data?.id) return { data: null, error: { message: 'No appointment was stored.' } };
  return { data: inserted.data.id, error: null };
}
