import { buildCsv } from '../foundation/csv/csvText';
import type { BackendResult } from '../foundation/backend/types';
import { patientExportRows } from './patientCsv';
import { LARGEST_LIST_PAGE, readPatientListPage, type ListedPatient } from './patientData';

const WHOLE_LIST = { day: null, search: '', gender: null, treatment: null, registered: null };

/**
 * The export file's text, in parts to be written one after the other: every patient of the
 * clinic, newest first, read a page at a time and written as each page arrives, so no one step
 * holds the page for long; `onProgress` hears the patients written so far. A failed page fails
 * the export: a file is never cut short.
 */
export async function exportPatientsText(
  today: string,
  onProgress: (written: number) => void,
): Promise<BackendResult<string[]>> {
  const parts: string[] = [];
  let last: ListedPatient | null = null;
  let written = 0;
  for (;;) {
    const { data, error } = await readPatientListPage(WHOLE_LIST, last, LARGEST_LIST_PAGE, today);
    if (error || !data) return { data: null, error: error ?? { message: 'No rows came back.' } };
    if (written > 0 && data.length > 0) parts.push('\n');
    if (written === 0 || data.length > 0) parts.push(buildCsv(patientExportRows(data, written)));
    written += data.length;
    onProgress(written);
    if (data.length < LARGEST_LIST_PAGE) return { data: parts, error: null };
    last = data[data.length - 1];
  }
}
