import { backendClient } from '../../foundation/backend/backendClient';
import type { BackendError, BackendResult } from '../../foundation/backend/types';

export interface GeneratedReport {
  id: string;
  report_type: string;
  report_name: string;
  category: string;
  period_from: string | null;
  period_to: string | null;
  generated_at: string;
  generated_by: string | null;
  download_count: number;
  storage_path: string;
}

export function loadGeneratedReports(): PromiseLike<BackendResult<GeneratedReport[]>> {
  return backendClient
    .from<GeneratedReport>('generated_reports')
    .select('*')
    .order('generated_at', { ascending: false });
}

/** Calls a function; an `error` field in its answer counts as a failure too. */
export async function invokeReportFunction(
  name: 'generate-report' | 'send-custom-report',
  body: Record<string, unknown>,
): Promise<BackendError | null> {
  const { data, error } = await backendClient.functions.invoke<{ error?: unknown }>(name, { body });
  const answerError = data && typeof data === 'object' ? data.error : undefined;
  if (error)
    return { ...error, message: typeof answerError === 'string' ? answerError : error.message };
  if (typeof answerError === 'string' && answerError) return { message: answerError };
  return null;
}

/** How long an opened report stays readable at its page-local address. */
const OPENED_FILE_MS = 60_000;

/**
 * Reads the file with the session's token, counts the download on the backend (so concurrent
 * downloads all count) and opens the file; a file that cannot be read is neither counted nor
 * opened.
 */
export async function downloadReport(report: GeneratedReport): Promise<BackendError | null> {
  const { data: file, error: readError } = await backendClient.storage
    .from('reports')
    .downloadText(report.storage_path);
  if (readError || !file) return readError ?? { message: 'The report file came back empty.' };
  const { error } = await backendClient.rpc('increment_report_download', {
    p_report_id: report.id,
  });
  if (error) console.error('The download could not be counted:', error.message);
  const address = URL.createObjectURL(file);
  window.open(address, '_blank', 'noopener,noreferrer');
  window.setTimeout(() => URL.revokeObjectURL(address), OPENED_FILE_MS);
  return null;
}
