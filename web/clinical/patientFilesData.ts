import type { BackendClient } from '../foundation/backend/createBackendClient';
import { insertWithSchemaRetry } from '../foundation/backend/schemaTolerantWrite';
import type { BackendResult } from '../foundation/backend/types';
import {
  DOCUMENTS_BUCKET,
  documentPath,
  sortDocuments,
  type DocumentCategory,
  type VisitDocument,
} from './patientFiles';

type Client = Pick<BackendClient, 'from' | 'storage'>;

const COLUMNS = 'id,file_name,file_url,file_type,category,notes,uploaded_at,created_at';
const ORDERS = ['uploaded_at', 'created_at', null] as const;

/**
 * The visit's documents, newest first: those of the case paper when there is one, else (or
 * when a backend cannot read them by visit) all of the patient's. Each read is tried with
 * fewer assumptions about the table until one succeeds.
 */
export async function readVisitDocuments(
  client: Pick<BackendClient, 'from'>,
  patientId: string,
  casePaperId: string | null,
): Promise<BackendResult<VisitDocument[]>> {
  const scopes = casePaperId ? [casePaperId, null] : [null];
  let last: BackendResult<VisitDocument[]> = { data: [], error: null };
  for (const scope of scopes) {
    for (const order of ORDERS) {
      let query = client
        .from<VisitDocument>('patient_xrays')
        .select(COLUMNS)
        .eq('patient_id', patientId);
      if (scope) query = query.eq('case_paper_id', scope);
      if (order) query = query.order(order, { ascending: false });
      const answer = await query;
      if (!answer.error) return { data: sortDocuments(answer.data ?? []), error: null };
      last = { data: null, error: answer.error };
    }
  }
  return last;
}

export interface UploadRequest {
  patientId: string;
  casePaperId: string | null;
  files: readonly File[];
  category: DocumentCategory;
  notes: string;
  /** Reported for each file that fails, as it fails. */
  onFailure(message: string): void;
  now?: () => number;
}

/** Stores each file and its record in turn; answers how many made it whole. */
export async function uploadVisitDocuments(
  client: Client,
  request: UploadRequest,
): Promise<number> {
  const now = request.now ?? Date.now;
  const bucket = client.storage.from(DOCUMENTS_BUCKET);
  let uploaded = 0;
  for (const file of request.files) {
    const path = documentPath(request.patientId, file.name, now());
    const stored = await bucket.upload(path, file, {
      cacheControl: '3600',
      upsert: false,
      contentType: file.type || undefined,
    });
    if (stored.error) {
      request.onFailure(`Could not upload ${file.name}: ${stored.error.message}`);
      continue;
    }
    const record = await insertWithSchemaRetry(client, 'patient_xrays', {
      patient_id: request.patientId,
      case_paper_id: request.casePaperId,
      file_name: file.name,
      file_url: bucket.getPublicUrl(path).data.publicUrl,
      file_type: file.type,
      category: request.category,
      notes: request.notes.trim() ? request.notes : null,
      uploaded_at: new Date().toISOString(),
    });
    if (record.error) {
      request.onFailure(
        `${file.name} uploaded, but its record could not be saved: ${record.error.message}`,
      );
      continue;
    }
    uploaded += 1;
  }
  return uploaded;
}
