import { backendClient } from '../foundation/backend/backendClient';
import { searchPatientsByNameOrPhone } from '../foundation/backend/patientSearch';
import type { BackendResult } from '../foundation/backend/types';

export interface PatientMatch {
  id: string;
  name: string;
  phone: string | null;
}

/**
 * Patients whose name or phone contains `text`, ignoring case; the text is only a quoted value
 * of the `or` group. Without a root clinic the backend narrows to the user's own clinics. A
 * failed search is an error, never "no patients".
 */
export function searchPatients(
  text: string,
  rootClinicId: string | null,
  limit: number,
): Promise<BackendResult<PatientMatch[]>> {
  return searchPatientsByNameOrPhone<PatientMatch>(backendClient, text, {
    columns: 'id, name, phone',
    rootClinicId,
    limit,
  });
}
