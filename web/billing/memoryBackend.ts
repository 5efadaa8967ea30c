// A backend for the drawer and vendor tests: the real client over a fetch that keeps tables in
// memory and reads the filters the way the server does (`ilike` with `*` as the only wildcard,
// a backslash making `*` or `\` literal), so what a screen puts in the address is what is tested.

import { createTestBackendClient } from '../foundation/backend/testBackendClient';

export type MemoryRow = Record<string, unknown>;

export interface MemoryRequest {
  method: string;
  table: string;
  params: URLSearchParams;
  body: unknown;
}

/** Answers a request instead of the tables, e.g. to fail it or to hold it back. */
type MemoryAnswer = { status: number; body: unknown } | undefined;
export type Intercept = (request: MemoryRequest) => MemoryAnswer | Promise<MemoryAnswer>;

function likeToRegExp(pattern: string): RegExp {
  let source = '';
  for (let i = 0; i < pattern.length; i += 1) {
    const c = pattern[i];
    if (c === '\\' && (pattern[i + 1] === '*' || pattern[i + 1] === '\\')) {
      source += `\\${pattern[++i]}`;
    } else if (c === '*') {
      source += '.*';
    } else {
      source += c.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
    }
  }
  return new RegExp(`^${source}$`, 's');
}

function asciiLower(text: string): string {
  return text.replace(/[A-Z]/g, (c) => c.toLowerCase());
}

function matches(row: MemoryRow, column: string, filter: string): boolean {
  const dot = filter.indexOf('.');
  const op = filter.slice(0, dot);
  const value = filter.slice(dot + 1);
  const stored = row[column];
  if (op === 'eq') return String(stored) === value;
  if (op === 'ilike') return likeToRegExp(asciiLower(value)).test(asciiLower(String(stored ?? '')));
  if (op === 'like') return likeToRegExp(value).test(String(stored ?? ''));
  throw new Error(`The memory backend has no operator ${op}`);
}

const RESERVED = new Set(['select', 'order', 'limit', 'offset']);

export function createMemoryBackend(seed: Record<string, MemoryRow[]> = {}) {
  const tables = new Map<string, MemoryRow[]>(
    Object.entries(seed).map(([name, rows]) => [name, rows.map((row) => ({ ...row }))]),
  );
  const requests: MemoryRequest[] = [];
  let intercept: Intercept = () => undefined;
  let clock = Date.parse('2026-03-01T09:00:00Z');
  let ids = 0;

  const table = (name: string) => {
    if (!tables.has(name)) tables.set(name, []);
    return tables.get(name)!;
  };
  const selected = (name: string, params: URLSearchParams) =>
    table(name).filter((row) =>
      [...params].every(([key, filter]) => RESERVED.has(key) || matches(row, key, filter)),
    );

  function insert(name: string, values: MemoryRow): MemoryRow {
    clock += 1000;
    const row: MemoryRow = {
      id: `${name}-${++ids}`,
      created_at: new Date(clock).toISOString(),
      ...values,
    };
    if (name === 'petty_cash_entries' && !row.entry_date) row.entry_date = '2026-03-01';
    if (name === 'vendors' && row.amount_owed === undefined) row.amount_owed = 0;
    if (name === 'vendor_transactions') {
      const vendor = table('vendors').find((v) => v.id === row.vendor_id);
      if (vendor) {
        const amount = Number(row.amount);
        vendor.amount_owed =
          Number(vendor.amount_owed) + (row.direction === 'bill' ? amount : -amount);
      }
    }
    table(name).push(row);
    return row;
  }

  function answer({ method, table: name, params, body }: MemoryRequest) {
    if (method === 'GET') {
      let rows = selected(name, params);
      const order = params.get('order');
      if (order) {
        const [column, direction] = order.split('.');
        rows = [...rows].sort((a, b) => {
          const x = String(a[column]);
          const y = String(b[column]);
          return (x < y ? -1 : x > y ? 1 : 0) * (direction === 'desc' ? -1 : 1);
        });
      }
      const limit = params.get('limit');
      return { status: 200, body: limit ? rows.slice(0, Number(limit)) : rows };
    }
    if (method === 'POST') {
      const rows = (Array.isArray(body) ? body : [body]).map((values) =>
        insert(name, values as MemoryRow),
      );
      return { status: 201, body: rows };
    }
    const chosen = selected(name, params);
    if (method === 'PATCH') chosen.forEach((row) => Object.assign(row, body));
    if (method === 'DELETE')
      tables.set(
        name,
        table(name).filter((row) => !chosen.includes(row)),
      );
    return { status: 200, body: chosen };
  }

  const client = createTestBackendClient({
    connectSocket: () => {
      throw new Error('The memory backend has no change notifications.');
    },
    fetch: async (input, init) => {
      const url = new URL(input);
      const text = typeof init.body === 'string' ? init.body : undefined;
      const request: MemoryRequest = {
        method: init.method ?? 'GET',
        table: decodeURIComponent(url.pathname.split('/').slice(3).join('/')),
        params: url.searchParams,
        body: text ? JSON.parse(text) : undefined,
      };
      requests.push(request);
      const { status, body } = (await intercept(request)) ?? answer(request);
      const wantsRows = String(new Headers(init.headers).get('Prefer')).includes('representation');
      const sent = request.method === 'GET' || wantsRows || status >= 400 ? body : undefined;
      return new Response(sent === undefined ? null : JSON.stringify(sent), {
        status,
        headers: { 'Content-Type': 'application/json' },
      });
    },
  });

  return {
    client,
    requests,
    rows: (name: string) => table(name),
    /** Sets a hook that may answer a request in place of the tables. */
    intercept(next: Intercept) {
      intercept = next;
    },
    /** Writes (not reads) made to the table. */
    writes: (name: string) => requests.filter((r) => r.table === name && r.method !== 'GET'),
  };
}
