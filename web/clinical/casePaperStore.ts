import type { BackendClient } from '../foundation/backend/createBackendClient';
import {
  RECORD_COLUMNS,
  readCasePaperRow,
  recordColumns,
  type CasePaperRecord,
  type LoadedCasePaper,
  type RecordField,
} from './casePaperRecord';

export const STILL_LOADING_CLINIC =
  'Still loading clinic info — please wait a moment and try Save again.';
export const CHANGED_BY_SOMEONE_ELSE =
  'Could not save case paper: it was changed by someone else after you opened it. Reopen it to see their changes.';
export const NO_LONGER_EXISTS = 'Could not save case paper: it no longer exists.';
export const NOT_LOADED =
  'Could not save case paper: it has not loaded. Press Retry to load it before saving.';

export interface SaveRequest {
  record: CasePaperRecord;
  patientId: string;
  visitNumber: number;
  /** The visit instant, written only when the row is created. */
  visitInstant: string;
  rootClinicId: string | null;
}

export type SaveOutcome = { ok: true } | { ok: false; message: string };

export type LoadOutcome = { ok: true; loaded: LoadedCasePaper } | { ok: false; message: string };

type Client = Pick<BackendClient, 'from'>;

/**
 * Reads and writes one visit's `case_papers` row. It remembers the row's id and the
 * `updated_at` it last read back, so that an update only lands on the row as this
 * workspace last saw it, and it runs one save at a time.
 */
export class CasePaperStore {
  private caseId: string | null;
  private updatedAt: string | null = null;
  /** A stored row must be read before it may be written. */
  private loaded: boolean;
  private status = 'in_progress';
  private held: RecordField[] = [];
  private queue: Promise<unknown> = Promise.resolve();

  constructor(
    private readonly client: Client,
    caseId: string | null,
    private readonly now: () => Date = () => new Date(),
  ) {
    this.caseId = caseId;
    this.loaded = caseId === null;
  }

  get id(): string | null {
    return this.caseId;
  }

  async load(): Promise<LoadOutcome> {
    if (!this.caseId) return { ok: false, message: 'Could not load case paper: no case paper.' };
    const { data, error } = await this.client
      .from('case_papers')
      .select('*')
      .eq('id', this.caseId)
      .maybeSingle();
    if (error) return { ok: false, message: `Could not load case paper: ${error.message}` };
    if (!data) return { ok: false, message: 'Could not load case paper: it no longer exists.' };
    const loaded = readCasePaperRow(data);
    this.updatedAt = loaded.updatedAt;
    this.status = loaded.status;
    this.held = loaded.held;
    this.loaded = true;
    return { ok: true, loaded };
  }

  /** Saves after any save still running, so a new visit is inserted once. */
  save(request: SaveRequest): Promise<SaveOutcome> {
    const run = this.queue.then(() => this.saveNow(request));
    this.queue = run.catch(() => undefined);
    return run;
  }

  private async saveNow(request: SaveRequest): Promise<SaveOutcome> {
    if (!this.loaded) return { ok: false, message: NOT_LOADED };
    if (!this.caseId && !request.rootClinicId) return { ok: false, message: STILL_LOADING_CLINIC };

    const row: Record<string, unknown> = {
      patient_id: request.patientId,
      visit_number: request.visitNumber,
      status: this.status,
      ...recordColumns(request.record, this.held),
      updated_at: this.now().toISOString(),
    };

    const outcome = this.caseId
      ? await this.update(this.caseId, row)
      : await this.insert(row, request);
    if (!outcome.ok) return outcome;

    this.held = this.held.filter((field) => !(RECORD_COLUMNS[field] in row));
    await this.copyToPatient(request);
    return { ok: true };
  }

  private async insert(row: Record<string, unknown>, request: SaveRequest): Promise<SaveOutcome> {
    const { data, error } = await this.client
      .from('case_papers')
      .insert({ ...row, clinic_id: request.rootClinicId, created_at: request.visitInstant })
      .select('id,updated_at')
      .single();
    if (error || !data) return { ok: false, message: saveFailure(error?.message) };
    this.caseId = String(data.id);
    this.updatedAt = typeof data.updated_at === 'string' ? data.updated_at : null;
    return { ok: true };
  }

  private async update(id: string, row: Record<string, unknown>): Promise<SaveOutcome> {
    const query = this.client.from('case_papers').update(row).eq('id', id);
    const guarded =
      this.updatedAt === null
        ? query.is('updated_at', null)
        : query.eq('updated_at', this.updatedAt);
    const { data, error } = await guarded.select('id,updated_at');
    if (error) return { ok: false, message: saveFailure(error.message) };
    const written = data?.[0];
    if (!written) return this.explainUnchanged(id);
    this.updatedAt = typeof written.updated_at === 'string' ? written.updated_at : null;
    return { ok: true };
  }

  /** No row changed: either someone saved in between, or the row is gone. */
  private async explainUnchanged(id: string): Promise<SaveOutcome> {
    const { data, error } = await this.client
      .from('case_papers')
      .select('id')
      .eq('id', id)
      .maybeSingle();
    if (error) return { ok: false, message: saveFailure(error.message) };
    return { ok: false, message: data ? CHANGED_BY_SOMEONE_ELSE : NO_LONGER_EXISTS };
  }

  /** The patient's own allergies and history follow the visit; a failure here is ignored. */
  private async copyToPatient({ record, patientId }: SaveRequest): Promise<void> {
    const changes: Record<string, string> = {};
    if (record.allergies.length) changes.allergies = record.allergies.join(', ');
    if (record.medicalHistory.length) changes.medical_history = record.medicalHistory.join(', ');
    if (Object.keys(changes).length === 0) return;
    await this.client.from('patients').update(changes).eq('id', patientId);
  }
}

function saveFailure(message: string | undefined): string {
  return `Could not save case paper: ${message ?? 'no row came back.'}`;
}
