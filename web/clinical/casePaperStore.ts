import type { BackendClient } from '../foundation/backend/createBackendClient';
import {
  RECORD_COLUMNS,
  readCasePaperRow,
  recordColumns,
  type CasePaperRecord,
  type LoadedCasePaper,
  type RecordField,
} from './casePaperRecord';
import { NOTHING_UNREAD, type UnreadChart } from './storedChart';

export const STILL_LOADING_CLINIC =
  'Still loading clinic info — please wait a moment and try Save again.';
export const CHANGED_BY_SOMEONE_ELSE =
  'Could not save case paper: it was changed by someone else after you opened it. Reopen it to see their changes.';
export const NO_LONGER_EXISTS = 'Could not save case paper: it no longer exists.';
export const NOT_LOADED =
  'Could not save case paper: it has not loaded. Press Try again to load it before saving.';

export interface SaveRequest {
  record: CasePaperRecord;
  patientId: string;
  visitNumber: number;
  /** The visit instant, written only when the row is created. */
  visitInstant: string;
  rootClinicId: string | null;
}

/** A save that stored the visit; `notCopied` names what did not reach the patient file. */
export type SaveOutcome = { ok: true; notCopied?: string } | { ok: false; message: string };

/** How many visit numbers one new visit tries before it gives up. */
export const VISIT_NUMBER_ATTEMPTS = 10;

const UNIQUE_VIOLATION = '23505';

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
  private unreadChart: UnreadChart = NOTHING_UNREAD;
  private queue: Promise<unknown> = Promise.resolve();
  /** The number a new visit was filed under, when another desk had taken the one asked for. */
  private takenNumber: number | null = null;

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

  /** The visit's number as stored: the one asked for, unless another desk took it first. */
  visitNumber(asked: number): number {
    return this.takenNumber ?? asked;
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
    this.unreadChart = loaded.unreadChart;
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
      visit_number: this.visitNumber(request.visitNumber),
      status: this.status,
      ...recordColumns(request.record, this.held, this.unreadChart),
      updated_at: this.now().toISOString(),
    };

    const outcome = this.caseId
      ? await this.update(this.caseId, row)
      : await this.insert(row, request);
    if (!outcome.ok) return outcome;

    this.held = this.held.filter((field) => !(RECORD_COLUMNS[field] in row));
    const notCopied = await this.copyToPatient(request);
    return notCopied ? { ok: true, notCopied } : { ok: true };
  }

  /**
   * Inserts the new visit. A patient's visit numbers are unique, so when another desk filed the
   * same number first (23505) the visit takes one more than the patient's highest and tries again.
   */
  private async insert(row: Record<string, unknown>, request: SaveRequest): Promise<SaveOutcome> {
    let number = request.visitNumber;
    for (let attempt = 1; ; attempt += 1) {
      const { data, error } = await this.client
        .from('case_papers')
        .insert({
          ...row,
          visit_number: number,
          clinic_id: request.rootClinicId,
          created_at: request.visitInstant,
        })
        .select('id,updated_at')
        .single();
      if (error?.code === UNIQUE_VIOLATION && attempt < VISIT_NUMBER_ATTEMPTS) {
        const highest = await this.highestVisitNumber(request.patientId);
        if (highest.error !== null) return { ok: false, message: saveFailure(highest.error) };
        number = Math.max(number, highest.number) + 1;
        continue;
      }
      if (error || !data) return { ok: false, message: saveFailure(error?.message) };
      this.caseId = String(data.id);
      this.updatedAt = typeof data.updated_at === 'string' ? data.updated_at : null;
      if (number !== request.visitNumber) this.takenNumber = number;
      return { ok: true };
    }
  }

  private async highestVisitNumber(
    patientId: string,
  ): Promise<{ number: number; error: null } | { number: null; error: string }> {
    const { data, error } = await this.client
      .from('case_papers')
      .select('visit_number')
      .eq('patient_id', patientId)
      .order('visit_number', { ascending: false })
      .limit(1);
    if (error) return { number: null, error: error.message };
    const top = data?.[0]?.visit_number;
    return { number: typeof top === 'number' ? top : 0, error: null };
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

  /**
   * The patient's own allergies and history follow the visit, so the patient file warns of them.
   * Answers the message naming what was not copied, or null.
   */
  private async copyToPatient({ record, patientId }: SaveRequest): Promise<string | null> {
    const changes: Record<string, string> = {};
    const copied: string[] = [];
    if (record.allergies.length) {
      changes.allergies = record.allergies.join(', ');
      copied.push('allergies');
    }
    if (record.medicalHistory.length) {
      changes.medical_history = record.medicalHistory.join(', ');
      copied.push('medical history');
    }
    if (copied.length === 0) return null;
    const { data, error } = await this.client
      .from('patients')
      .update(changes)
      .eq('id', patientId)
      .select('id');
    if (!error && data?.length) return null;
    return notCopiedMessage(copied.join(' and '), error?.message ?? 'the patient was not changed.');
  }
}

export function notCopiedMessage(what: string, reason: string): string {
  return `Case paper saved, but the patient file's ${what} could not be updated: ${reason}`;
}

function saveFailure(message: string | undefined): string {
  return `Could not save case paper: ${message ?? 'no row came back.'}`;
}
