import { afterEach, describe, expect, it, vi } from 'vitest';
import type { BackendClient } from '../foundation/backend/createBackendClient';
import type { Row } from '../foundation/backend/types';
import {
  formatInvoiceNumber,
  insertNumberedInvoice,
  invoiceCreationMessage,
  INVOICE_NUMBER_ATTEMPTS,
} from './invoiceNumbers';

/**
 * A backend that keeps invoice numbers unique, as the server does: inserting a taken number
 * answers 23505. `visible` is what the count-only read answers (deletes lower it).
 */
function fakeBackend(taken: readonly string[], visible = taken.length) {
  const numbers = new Set(taken);
  const tried: string[] = [];
  const query = () => {
    let row: Row | null = null;
    let prefix: string | null = null;
    const chain = {
      select: () => chain,
      single: () => chain,
      like: (_column: string, pattern: string) => {
        prefix = pattern.replace(/\*$/, '');
        return chain;
      },
      insert: (values: Row) => {
        row = values;
        return chain;
      },
      then(resolve: (answer: unknown) => void) {
        if (row) {
          const number = String(row.invoice_number);
          tried.push(number);
          if (numbers.has(number)) {
            resolve({ data: null, error: { code: '23505', message: 'duplicate key value' } });
            return;
          }
          numbers.add(number);
          resolve({ data: { id: 'new-id', ...row }, error: null });
        } else if (prefix !== null) {
          const start = prefix;
          const rows = [...numbers].filter((n) => n.startsWith(start));
          resolve({ data: rows.map((invoice_number) => ({ invoice_number })), error: null });
        } else {
          resolve({ data: null, error: null, count: visible });
        }
      },
    };
    return chain;
  };
  const client = { from: query } as unknown as Pick<BackendClient, 'from'>;
  return { client, tried };
}

const numbered = (year: number, from: number, count: number) =>
  Array.from({ length: count }, (_, i) => formatInvoiceNumber(year, from + i));

const MAY = new Date(2026, 4, 2, 10, 0);

afterEach(() => {
  vi.unstubAllEnvs();
});

describe('invoice numbers', () => {
  it.each([
    [0, 'INV-2026-0001'],
    [6, 'INV-2026-0007'],
    [9_999, 'INV-2026-10000'],
  ])('numbers the next invoice after %i visible ones as %s', async (visible, expected) => {
    const { client } = fakeBackend([], visible);
    const { data, error } = await insertNumberedInvoice<Row>(client, { status: 'draft' }, MAY);
    expect(error).toBeNull();
    expect(data).toMatchObject({ invoice_number: expected, status: 'draft' });
  });

  it.each([
    ['Pacific/Auckland', '2026-12-31T12:00:00Z', 'INV-2026-0001'],
    ['America/New_York', '2026-12-31T19:00:00Z', 'INV-2027-0001'],
  ])("takes the clinics' year whatever the browser's zone (%s)", async (zone, at, expected) => {
    vi.stubEnv('TZ', zone);
    // 12:00 UTC on 31 December is 17:30 that day in the clinics and already 1 January in
    // Auckland; 19:00 UTC is past midnight in the clinics and still the old year in New York.
    const { client } = fakeBackend([]);
    const { data } = await insertNumberedInvoice<Row>(client, {}, new Date(at));
    expect(data?.invoice_number).toBe(expected);
  });

  it('continues after the highest number in use when deletes left the count behind', async () => {
    // 30 numbers are taken but the count says none: every count-based number collides.
    const { client, tried } = fakeBackend(numbered(2026, 1, 30), 0);
    const { data, error } = await insertNumberedInvoice<Row>(client, {}, MAY);
    expect(error).toBeNull();
    expect(data?.invoice_number).toBe('INV-2026-0031');
    expect(tried).toEqual(['INV-2026-0001', 'INV-2026-0031']);
  });

  it('reads the highest number numerically, past four digits', async () => {
    const { client } = fakeBackend(
      ['INV-2026-0002', 'INV-2026-9999', 'INV-2026-10000', 'INV-2025-20000'],
      1,
    );
    const { data } = await insertNumberedInvoice<Row>(client, {}, MAY);
    expect(data?.invoice_number).toBe('INV-2026-10001');
  });

  it('gives up after the last attempt with the backend message', async () => {
    const client = {
      from: () => {
        const chain = {
          select: () => chain,
          single: () => chain,
          like: () => chain,
          insert: () => {
            inserting = true;
            return chain;
          },
          then(resolve: (answer: unknown) => void) {
            resolve(
              inserting
                ? { data: null, error: { code: '23505', message: 'duplicate key value' } }
                : { data: [], error: null, count: 0 },
            );
          },
        };
        let inserting = false;
        return chain;
      },
    } as unknown as Pick<BackendClient, 'from'>;
    const inserts = vi.spyOn(client, 'from');
    const { data, error } = await insertNumberedInvoice(client, {}, MAY);
    expect(data).toBeNull();
    expect(invoiceCreationMessage(error!)).toBe('Could not create invoice: duplicate key value');
    // One count, then per attempt an insert and a read of the numbers in use.
    expect(inserts).toHaveBeenCalledTimes(1 + 2 * INVOICE_NUMBER_ATTEMPTS);
  });

  it('answers other errors at once', async () => {
    const client = {
      from: () => {
        const chain = {
          select: () => chain,
          then: (resolve: (answer: unknown) => void) =>
            resolve({ data: null, error: { code: '42501', message: 'Not signed in.' } }),
        };
        return chain;
      },
    } as unknown as Pick<BackendClient, 'from'>;
    const { error } = await insertNumberedInvoice(client, {}, MAY);
    expect(error?.message).toBe('Not signed in.');
  });
});
