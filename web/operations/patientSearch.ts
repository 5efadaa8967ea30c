import { backendClient } from '../foundation/backend/backendClient';
import { containsPattern } from '../foundation/backend/filterEncoding';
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
export async function searchPatients(
  text: string,
  rootClinicId: string | null,
  limit: number,
): Promise<BackendResult<PatientMatch[]>> {
  const pattern = containsPattern(text);
  let query = backendClient
    .from<PatientMatch>('patients')
    .select('id, name, phone')
    .or([
      { column: 'name', operator: 'ilike', value: pattern },
      { column: 'phone', operator: 'ilike', value: pattern },
    ]);
  if (rootClinicId) query = query.eq('clinic_id', rootClinicId);
  const { data, error } = await query.limit(limit);
  if (error) return { data: null, error };
  return { data: data ?? [], error: null };
}
