import { insertPatient } from './patientData';

/**
 * Inserts the rows one at a time in order, each awaited before the next. A failed insert
 * is counted and the rest still go in; nothing is rolled back.
 */
export async function insertPatientsInOrder(
  rows: readonly Record<string, unknown>[],
  onProgress: (done: number) => void,
): Promise<{ succeeded: number; failed: number }> {
  let succeeded = 0;
  let failed = 0;
  for (const row of rows) {
    const { error } = await insertPatient(row);
    if (error) failed += 1;
    else succeeded += 1;
    onProgress(succeeded + failed);
  }
  return { succeeded, failed };
}
