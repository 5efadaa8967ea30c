import { beforeEach, describe, expect, it, vi } from 'vitest';
import {
  readPatient,
  readPatientListPage,
  readPatientListSummary,
  readReadablePatientsPage,
} from './patientData';

const wire = vi.hoisted(() => ({
  sent: [] as { url: string; body: unknown }[],
  answer: '[]' as string,
  status: 200,
}));

vi.mock('../foundation/backend/backendClient', async () => {
  const { createBackendClient } = await import('../foundation/backend/createBackendClient');
  return {
    backendClient: createBackendClient({
      settings: { url: 'http://backend.test', anonKey: 'anon' },
      sessionStore: { getItem: () => null, setItem: () => undefined, removeItem: () => undefined },
      fetch: async (url: string | URL | Request, init?: RequestInit) => {
        wire.sent.push({ url: String(url), body: JSON.parse(String(init?.body ?? 'null')) });
        return new Response(wire.answer, {
          status: wire.status,
          headers: { 'Content-Type': 'application/json' },
        });
      },
    }),
  };
});

beforeEach(() => {
  wire.sent = [];
  wire.answer = '[]';
  wire.status = 200;
});

const QUERY = { day: null, search: '', gender: null, treatment: null, registered: null };

describe('readPatientListPage', () => {
  it.each([
    ['numbered on from its place', 37, { p_after_place: 37 }],
    ['the server counting its place, where none is held', null, {}],
  ])('asks the server for the query, after the last row held, %s', async (_, place, numbered) => {
    await readPatientListPage(
      {
        ...QUERY,
        search: 'ra',
        gender: 'female',
        registered: { from: '2025-01-01T00:00:00.000Z', until: null },
      },
      { id: 'p9', created_at: '2025-03-01T10:00:00.000Z', place },
      50,
      '2025-03-15',
    );
    expect(wire.sent[0].url).toMatch(/\/rest\/v1\/rpc\/patient_list_page$/);
    expect(wire.sent[0].body).toEqual({
      p_day: null,
      p_search: 'ra',
      p_gender: 'female',
      p_treatment: null,
      p_registered_from: '2025-01-01T00:00:00.000Z',
      p_registered_until: null,
      p_today: '2025-03-15',
      p_limit: 50,
      p_after_created_at: '2025-03-01T10:00:00.000Z',
      p_after_id: 'p9',
      ...numbered,
    });
  });

  it('asks for the first page from the top, with no row or place to start after', async () => {
    await readPatientListPage(QUERY, null, 50, '2025-03-15');
    expect(Object.keys(wire.sent[0].body as object).filter((k) => k.startsWith('p_after'))).toEqual(
      [],
    );
  });

  it.each([
    ['a row without an id, dropped', '[{"id":"p1","name":"A"},{"name":"B"},null]', ['p1'], null],
    ['an answer that is no list, a failure', '{"rows":[]}', null, 'The server sent no answer.'],
  ])('reads %s', async (_, answer, ids, message) => {
    wire.answer = answer;
    const { data, error } = await readPatientListPage(QUERY, null, 50, '2025-03-15');
    expect(data?.map((row) => row.id) ?? null).toEqual(ids);
    expect(error?.message ?? null).toBe(message);
  });
});

describe('readPatientListSummary', () => {
  it('keeps the offered texts alone and refuses an answer without a total', async () => {
    wire.answer = '{"total":"12","genders":["male","",3,"Male"],"treatments":null}';
    expect((await readPatientListSummary()).data).toEqual({
      total: 12,
      genders: ['male', 'Male'],
      treatments: [],
    });
    wire.answer = '{"genders":[]}';
    expect((await readPatientListSummary()).error?.message).toBe('The server sent no answer.');
  });
});

describe('readReadablePatientsPage', () => {
  it.each([
    ['the first page', '', null, [['order', 'name.asc,id.asc']]],
    [
      'a search after a row, the typed text taken as it is',
      'a*b',
      { id: 'p9', name: 'Asha, Rao' },
      [
        ['or', '(name.ilike."*a\\\\*b*",phone.ilike."*a\\\\*b*")'],
        ['name', 'gte.Asha, Rao'],
        ['or', '(name.gt."Asha, Rao",id.gt.p9)'],
        ['order', 'name.asc,id.asc'],
      ],
    ],
  ])('asks for %s by name, then id', async (_, search, start, params) => {
    await readReadablePatientsPage(search, start, 50);
    const url = new URL(wire.sent[0].url);
    expect(url.pathname).toBe('/rest/v1/patients');
    expect([...url.searchParams]).toEqual([['select', '*'], ...params, ['limit', '50']]);
  });
});

describe('readPatient', () => {
  it('asks for a row id, and finds no patient for an address naming anything else', async () => {
    wire.answer = '[{"id":"61b14243-2f77-4bf5-bb98-a541541adcad","name":"Asha"}]';
    const found = await readPatient('61b14243-2f77-4bf5-bb98-a541541adcad');
    expect(found.error).toBeNull();
    expect(found.data).toMatchObject({ name: 'Asha' });
    expect(wire.sent).toHaveLength(1);
    for (const id of ['p-42', 'abc', '', "1' or '1'='1"]) {
      expect(await readPatient(id)).toEqual({ data: null, error: null });
    }
    expect(wire.sent).toHaveLength(1);
  });
});
