import { insertPatient, updatePatient } from './patientData';
import { checkPatientForm, patientRowFromForm, type PatientForm } from './patientForm';
import type { PatientRow } from './patientRecords';

export interface SaveContext {
  /** The patient being edited; null creates one. */
  editing: PatientRow | null;
  rootClinicId: string | null;
  now: Date;
}

export type SaveOutcome =
  | { id: string; row: Record<string, unknown>; error: null }
  | { id: null; row: null; error: string };

/**
 * Checks the form and writes it: an update of the edited patient, or an insert of a new
 * one that reads back its id. Answers the id and the written columns, or the message the
 * form shows.
 */
export async function savePatient(form: PatientForm, context: SaveContext): Promise<SaveOutcome> {
  const creating = context.editing === null;
  const problem = checkPatientForm(form, {
    creating,
    clinicKnown: Boolean(context.rootClinicId),
    now: context.now,
  });
  if (problem) return { id: null, row: null, error: problem };
  const row = patientRowFromForm(form, {
    rootClinicId: creating ? context.rootClinicId : null,
    now: context.now,
  });
  if (context.editing) {
    const { error } = await updatePatient(context.editing.id, row);
    if (error) return { id: null, row: null, error: error.message };
    return { id: context.editing.id, row, error: null };
  }
  const { data, error } = await insertPatient(row);
  if (error || !data)
    return { id: null, row: null, error: error?.message ?? 'Could not insert into patients.' };
  return { id: data.id, row, error: null };
}
