import type { BackendClient } from './createBackendClient';
import { containsPattern } from './filterEncoding';
import type { BackendResult } from './types';

/**
 * Patients whose name or phone contains `text`, ignoring case, each once; the text is only a
 * quoted value of the `or` group. Without a root clinic the backend narrows to the user's own
 * clinics. A failed search is an error, never "no patients".
 */
export async function searchPatientsByNameOrPhone<Row extends { id: string }>(
  client: Pick<BackendClient, 'from'>,
  text: string,
  { columns, rootClinicId, limit }: { columns: string; rootClinicId: string | null; limit: number },
): Promise<BackendResult<Row[]>> {
  const pattern = containsPattern(text);
  let query = client
    .from<Row>('patients')
    .select(columns)
    .or([
      { column: 'name', operator: 'ilike', value: pattern },
      { column: 'phone', operator: 'ilike', value: pattern },
    ]);
  if (rootClinicId) query = query.eq('clinic_id', rootClinicId);
  const { data, error } = await query.limit(limit);
  if (error) return { data: null, error };
  const seen = new Set<string>();
  return {
    data: (data ?? []).filter((row) => !seen.has(row.id) && Boolean(seen.add(row.id))),
    error: null,
  };
}
