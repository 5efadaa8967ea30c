import type { BackendClient } from '../foundation/backend/createBackendClient';
import type { BackendError } from '../foundation/backend/types';
import type { ImportedTreatment } from './treatmentsImport';

/** The most rows the backend takes in one insert. */
export const INSERT_BATCH_ROWS = 1000;
const DELETE_BATCH_IDS = 100;

type Client = Pick<BackendClient, 'from'>;

/**
 * Stores the imported rows for the clinic, all or none: the backend takes at most
 * INSERT_BATCH_ROWS rows a request, so a longer file goes in batches, and a refused batch
 * takes back the batches stored before it.
 */
export async function insertTreatments(
  client: Client,
  rows: readonly ImportedTreatment[],
  clinicId: string | null,
  onProgress: (stored: number) => void = () => {},
): Promise<BackendError | null> {
  const storedIds: string[] = [];
  for (let start = 0; start < rows.length; start += INSERT_BATCH_ROWS) {
    const batch = rows
      .slice(start, start + INSERT_BATCH_ROWS)
      .map((row) => ({ ...row, clinic_id: clinicId }));
    const { data, error } = await client
      .from<{ id: string; name: string; price: number; clinic_id: string | null }>('procedures')
      .insert(batch)
      .select('id');
    if (error) {
      await takeBack(client, storedIds);
      return error;
    }
    storedIds.push(...(data ?? []).map((row) => row.id));
    onProgress(storedIds.length);
  }
  return null;
}

async function takeBack(client: Client, ids: readonly string[]): Promise<void> {
  for (let start = 0; start < ids.length; start += DELETE_BATCH_IDS) {
    const { error } = await client
      .from('procedures')
      .delete()
      .in('id', ids.slice(start, start + DELETE_BATCH_IDS));
    if (error) console.error('Could not take back an imported batch:', error.message);
  }
}
