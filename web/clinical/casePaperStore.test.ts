import { describe, expect, it } from 'vitest';
import type { BackendClient } from '../foundation/backend/createBackendClient';
import { EMPTY_RECORD, type CasePaperRecord } from './casePaperRecord';
import {
  CHANGED_BY_SOMEONE_ELSE,
  CasePaperStore,
  NOT_LOADED,
  NO_LONGER_EXISTS,
  STILL_LOADING_CLINIC,
  type SaveRequest,
} from './casePaperStore';

type Row = Record<string, unknown>;

interface Call {
  table: string;
  action: 'select' | 'insert' | 'update';
  values: Row | null;
  filters: [string, string, unknown][];
}

/**
 * An in-memory backend for `case_papers` and `patients`: updates apply only to rows their
 * filters select, as the server does, and every write waits a tick so saves can overlap.
 */
function fakeBackend(
  seed: Record<string, Row[]> = {},
  failures: { load?: string; patients?: string } = {},
) {
  const tables: Record<string, Row[]> = { case_papers: [], patients: [{ id: 'p1' }], ...seed };
  const calls: Call[] = [];
  let ids = 0;
  let clock = 0;

  const from = (table: string) => {
    const call: Call = { table, action: 'select', values: null, filters: [] };
    calls.push(call);
    let shape: 'many' | 'one' | 'maybe' = 'many';
    let order: { column: string; ascending: boolean } | null = null;
    let limit: number | null = null;
    const matches = (row: Row) =>
      call.filters.every(([op, column, value]) =>
        op === 'is' ? (row[column] ?? null) === value : row[column] === value,
      );
    const builder = {
      select: () => builder,
      insert(values: Row) {
        call.action = 'insert';
        call.values = values;
        return builder;
      },
      update(values: Row) {
        call.action = 'update';
        call.values = values;
        return builder;
      },
      eq(column: string, value: unknown) {
        call.filters.push(['eq', column, value]);
        return builder;
      },
      is(column: string, value: unknown) {
        call.filters.push(['is', column, value]);
        return builder;
      },
      order(column: string, { ascending }: { ascending: boolean }) {
        order = { column, ascending };
        return builder;
      },
      limit(count: number) {
        limit = count;
        return builder;
      },
      single() {
        shape = 'one';
        return builder;
      },
      maybeSingle() {
        shape = 'maybe';
        return builder;
      },
      async then(resolve: (answer: unknown) => unknown) {
        await new Promise((r) => setTimeout(r, 1));
        const rows = tables[table];
        let result: Row[];
        if (call.action === 'select' && failures.load && table === 'case_papers') {
          return resolve({ data: null, error: { message: failures.load } });
        }
        if (
          call.action === 'insert' &&
          rows.some(
            (row) =>
              row.patient_id === call.values?.patient_id &&
              row.visit_number === call.values?.visit_number,
          )
        ) {
          return resolve({ data: null, error: { code: '23505', message: 'duplicate key' } });
        }
        if (call.action === 'update' && failures.patients && table === 'patients') {
          return resolve({ data: null, error: { message: failures.patients } });
        }
        if (call.action === 'insert') {
          ids += 1;
          clock += 1;
          const row = { id: `cp${ids}`, ...call.values, updated_at: stamp(clock) };
          rows.push(row);
          result = [row];
        } else if (call.action === 'update') {
          result = rows.filter(matches);
          clock += 1;
          for (const row of result) Object.assign(row, call.values, { updated_at: stamp(clock) });
        } else {
          result = rows.filter(matches);
          if (order) {
            const { column, ascending } = order;
            const rank = (row: Row) => Number(row[column] ?? 0) * (ascending ? 1 : -1);
            result = [...result].sort((a, b) => rank(a) - rank(b));
          }
          if (limit !== null) result = result.slice(0, limit);
        }
        const data = shape === 'many' ? result : (result[0] ?? null);
        return resolve({ data, error: null });
      },
    };
    return builder;
  };
  return { client: { from } as unknown as Pick<BackendClient, 'from'>, tables, calls };
}

/** The server answers what the client sent, normalised; the fake stamps its own. */
const stamp = (n: number) => `2026-01-01T10:00:${String(n).padStart(2, '0')}.000Z`;

const record = (changes: Partial<CasePaperRecord> = {}): CasePaperRecord => ({
  ...EMPTY_RECORD,
  ...changes,
});

const request = (changes: Partial<SaveRequest> = {}): SaveRequest => ({
  record: record({ chiefComplaints: ['Pain'] }),
  patientId: 'p1',
  visitNumber: 2,
  visitInstant: '2026-01-01T09:30:00.000Z',
  rootClinicId: 'root1',
  ...changes,
});

const writes = (calls: Call[]) =>
  calls.filter((c) => c.table === 'case_papers' && c.action !== 'select');

describe('saving a case paper', () => {
  it('inserts a new visit once, then updates it without clinic or visit instant', async () => {
    const backend = fakeBackend();
    const store = new CasePaperStore(backend.client, null);
    expect(await store.save(request())).toEqual({ ok: true });
    expect(await store.save(request())).toEqual({ ok: true });

    const [insert, update] = writes(backend.calls);
    expect(insert.action).toBe('insert');
    expect(insert.values).toMatchObject({
      clinic_id: 'root1',
      created_at: '2026-01-01T09:30:00.000Z',
      status: 'in_progress',
      visit_number: 2,
      chief_complaints: ['Pain'],
    });
    expect(update.action).toBe('update');
    expect(update.values).not.toHaveProperty('clinic_id');
    expect(update.values).not.toHaveProperty('created_at');
    expect(update.filters).toEqual([
      ['eq', 'id', 'cp1'],
      ['eq', 'updated_at', stamp(1)],
    ]);
    expect(backend.tables.case_papers).toHaveLength(1);
  });

  it('runs two overlapping saves of a new visit one after the other', async () => {
    const backend = fakeBackend();
    const store = new CasePaperStore(backend.client, null);
    const [first, second] = await Promise.all([
      store.save(request()),
      store.save(request({ record: record({ allergies: ['Latex'] }) })),
    ]);
    expect(first).toEqual({ ok: true });
    expect(second).toEqual({ ok: true });
    expect(backend.tables.case_papers).toHaveLength(1);
    expect(backend.tables.case_papers[0].allergies).toEqual(['Latex']);
    expect(writes(backend.calls).map((c) => c.action)).toEqual(['insert', 'update']);
  });

  it('refuses a new visit before the clinic is known', async () => {
    const backend = fakeBackend();
    const store = new CasePaperStore(backend.client, null);
    expect(await store.save(request({ rootClinicId: null }))).toEqual({
      ok: false,
      message: STILL_LOADING_CLINIC,
    });
    expect(writes(backend.calls)).toEqual([]);
  });

  it('refuses to save over a row changed by someone else, and over one that is gone', async () => {
    const seed = { case_papers: [{ id: 'cp9', patient_id: 'p1', updated_at: stamp(50) }] };
    const backend = fakeBackend(seed);
    const mine = new CasePaperStore(backend.client, 'cp9');
    const theirs = new CasePaperStore(backend.client, 'cp9');
    await mine.load();
    await theirs.load();
    expect(await theirs.save(request({ record: record({ clinicalNotes: 'theirs' }) }))).toEqual({
      ok: true,
    });
    expect(await mine.save(request({ record: record({ clinicalNotes: 'mine' }) }))).toEqual({
      ok: false,
      message: CHANGED_BY_SOMEONE_ELSE,
    });
    expect(backend.tables.case_papers[0].clinical_notes).toBe('theirs');

    backend.tables.case_papers.length = 0;
    expect(await theirs.save(request())).toEqual({ ok: false, message: NO_LONGER_EXISTS });
  });

  it('guards rows saved before updated_at existed with is.null', async () => {
    const backend = fakeBackend({ case_papers: [{ id: 'cp9', patient_id: 'p1' }] });
    const store = new CasePaperStore(backend.client, 'cp9');
    await store.load();
    expect(await store.save(request())).toEqual({ ok: true });
    expect(writes(backend.calls)[0].filters).toEqual([
      ['eq', 'id', 'cp9'],
      ['is', 'updated_at', null],
    ]);
  });

  it.each([
    ['a failed read', { load: 'network down' }, 'Could not load case paper: network down'],
    ['no row', {}, 'Could not load case paper: it no longer exists.'],
  ])('never saves after %s', async (_, failures, message) => {
    const backend = fakeBackend({}, failures);
    const store = new CasePaperStore(backend.client, 'cp9');
    expect(await store.load()).toEqual({ ok: false, message });
    expect(await store.save(request())).toEqual({ ok: false, message: NOT_LOADED });
    expect(writes(backend.calls)).toEqual([]);
  });

  it('keeps an older tmj out of updates until a side is recorded', async () => {
    const older = { side: 'left', pain: 'mild' };
    const backend = fakeBackend({
      case_papers: [{ id: 'cp9', patient_id: 'p1', tmj: older, updated_at: stamp(50) }],
    });
    const store = new CasePaperStore(backend.client, 'cp9');
    const loaded = await store.load();
    expect(loaded.ok && loaded.loaded.record.tmjData).toEqual({});

    await store.save(request({ record: record({ clinicalNotes: 'seen' }) }));
    expect(writes(backend.calls)[0].values).not.toHaveProperty('tmj');
    expect(backend.tables.case_papers[0].tmj).toEqual(older);

    const side = { right: { status: 'inflamed' } };
    await store.save(request({ record: record({ tmjData: side }) }));
    expect(backend.tables.case_papers[0].tmj).toEqual(side);
  });

  it('keeps chart entries and fields of another shape when other teeth are charted and saved', async () => {
    const odd = {
      'adult:UR2': 7,
      'adult:UR3': {
        conditions: 'Caries',
        procedure: { name: 'Crown' },
        procedureFee: 'abc',
        planStatus: 5,
      },
    };
    const backend = fakeBackend({
      case_papers: [{ id: 'cp9', patient_id: 'p1', dental_chart: odd, updated_at: stamp(50) }],
    });
    const store = new CasePaperStore(backend.client, 'cp9');
    const loaded = await store.load();
    if (!loaded.ok) throw new Error(loaded.message);
    const chart = loaded.loaded.record.dentalChart;
    expect(chart['adult:UR3']).toMatchObject({ conditions: ['Caries'], planStatus: '5' });
    expect(loaded.loaded.unreadChart).toEqual({
      entries: { 'adult:UR2': 7 },
      fields: { 'adult:UR3': { procedure: { name: 'Crown' }, procedureFee: 'abc' } },
    });

    const charted = { ...chart, 'adult:UR1': { conditions: ['Fracture'] } };
    await store.save(request({ record: record({ dentalChart: charted }) }));
    expect(backend.tables.case_papers[0].dental_chart).toEqual({
      'adult:UR1': { conditions: ['Fracture'] },
      'adult:UR2': 7,
      'adult:UR3': {
        conditions: ['Caries'],
        procedure: { name: 'Crown' },
        procedureFee: 'abc',
        planStatus: '5',
      },
    });

    // Charting over a kept entry, or giving a kept field a value, is the user's choice.
    const replaced = {
      'adult:UR2': { conditions: ['Missing'] },
      'adult:UR3': { conditions: ['Caries'], procedure: 'Crown' },
    };
    await store.save(request({ record: record({ dentalChart: replaced }) }));
    expect(backend.tables.case_papers[0].dental_chart).toEqual({
      'adult:UR2': { conditions: ['Missing'] },
      'adult:UR3': { conditions: ['Caries'], procedure: 'Crown', procedureFee: 'abc' },
    });
  });

  it.each([
    ['empty lists leave the patient alone', {}, null],
    ['only allergies', { allergies: ['Latex', 'Penicillin'] }, { allergies: 'Latex, Penicillin' }],
    [
      'both lists',
      { allergies: ['Latex'], medicalHistory: ['Diabetes'] },
      { allergies: 'Latex', medical_history: 'Diabetes' },
    ],
  ])('copies to the patient: %s', async (_, lists, copied) => {
    const backend = fakeBackend();
    const store = new CasePaperStore(backend.client, null);
    await store.save(request({ record: record(lists) }));
    const patientWrites = backend.calls.filter((c) => c.table === 'patients');
    expect(patientWrites.map((c) => c.values)).toEqual(copied ? [copied] : []);
  });

  it('files a visit whose number another desk took under the next free number, and keeps it', async () => {
    const backend = fakeBackend({
      case_papers: [
        { id: 'other1', patient_id: 'p1', visit_number: 2 },
        { id: 'other2', patient_id: 'p1', visit_number: 3 },
        { id: 'else', patient_id: 'p9', visit_number: 7 },
      ],
    });
    const store = new CasePaperStore(backend.client, null);
    expect(await store.save(request({ visitNumber: 2 }))).toEqual({ ok: true });
    expect(store.visitNumber(2)).toBe(4);
    expect(await store.save(request({ visitNumber: 2 }))).toEqual({ ok: true });
    const mine = backend.tables.case_papers.filter((row) => row.id === store.id);
    expect(mine).toMatchObject([{ visit_number: 4 }]);
    expect(writes(backend.calls).map((c) => [c.action, c.values?.visit_number])).toEqual([
      ['insert', 2],
      ['insert', 4],
      ['update', 4],
    ]);
  });

  it('keeps the number asked for when it is free', async () => {
    const backend = fakeBackend();
    const store = new CasePaperStore(backend.client, null);
    await store.save(request({ visitNumber: 5 }));
    expect(store.visitNumber(5)).toBe(5);
  });

  it.each([
    [
      'a refused update',
      { allergies: ['Latex'] },
      { patients: 'permission denied' },
      "Case paper saved, but the patient file's allergies could not be updated: permission denied",
    ],
    [
      'no patient row changed',
      { allergies: ['Latex'], medicalHistory: ['Diabetes'] },
      {},
      "Case paper saved, but the patient file's allergies and medical history could not be updated: the patient was not changed.",
    ],
  ])(
    'saves the visit and names what was not copied after %s',
    async (_, lists, failures, notCopied) => {
      const backend = fakeBackend({ patients: [] }, failures);
      const store = new CasePaperStore(backend.client, null);
      expect(await store.save(request({ record: record(lists) }))).toEqual({ ok: true, notCopied });
      expect(backend.tables.case_papers).toHaveLength(1);
    },
  );
});
