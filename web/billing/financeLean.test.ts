// Today's Collection reads only its day's money in from the server (the day, direction "in",
// newest first). On a large cash book, its rows and three figures are those the whole book
// gives for the day.
import { act, renderHook, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { LedgerEntryRow } from './billingRecords';
import { dayCollection } from './financeFigures';
import { LARGEST_PAGE, readLedgerPages } from './financeReads';
import { ledgerCsvText, writeLedgerCsv } from './ledgerCsv';
import { usePagedRows, type PageReader } from './usePagedRows';

const backend = vi.hoisted(() => ({
  rpc: (async () => ({ data: null, error: null })) as (
    name: string,
    args: Record<string, unknown>,
  ) => Promise<{ data: unknown; error: { message: string } | null }>,
}));
vi.mock('../foundation/backend/backendClient', () => ({
  backendClient: { rpc: (name: string, args: Record<string, unknown>) => backend.rpc(name, args) },
}));

const DAY = '2026-12-14';
const methods = ['Cash', 'UPI', 'Card', null, 'Bank Transfer'];

// 50,000 rows over a year, newest first as the page reads the book.
const book = Array.from({ length: 50_000 }, (_, i) => {
  const day = new Date(Date.UTC(2026, 11, 14) - Math.floor(i / 137) * 86_400_000);
  return {
    id: `l${i}`,
    entry_date: i % 41 === 0 ? DAY : day.toISOString().slice(0, 10),
    direction: i % 5 === 0 ? 'out' : 'in',
    payment_method: methods[Math.floor(i / 3) % methods.length],
    amount: i % 3 ? 100 + (i % 900) : String(250.5 + (i % 7)),
    entity_name: `Patient ${i}`,
    created_at: new Date(Date.UTC(2026, 11, 15) - i * 60_000).toISOString(),
  };
}) as unknown as LedgerEntryRow[];

describe("Today's Collection from its day's read", () => {
  it('shows the rows and figures the whole cash book gives', () => {
    const read = book.filter((row) => row.entry_date === DAY && row.direction === 'in');
    const fromDay = dayCollection(read, DAY);
    const fromBook = dayCollection(book, DAY);
    expect(fromDay).toEqual(fromBook);
    expect(fromDay.rows.length).toBeGreaterThan(1000);
    expect(fromDay.cash).toBeGreaterThan(0);
    expect(fromDay.online).toBeGreaterThan(0);
  });
});

// The invoice list and the cash book are read a page at a time after the last row held, in
// the server's order (created_at, then id, newest first). Over five years of rows, many of
// them sharing one instant, the pages put together are the whole list, each row once.
describe('the long lists read in pages', () => {
  const rows = Array.from({ length: 250_000 }, (_, i) => ({
    id: `r${String(i).padStart(6, '0')}`,
    // Imports write hundreds of rows at one instant: ties at every page boundary.
    created_at: new Date(Date.UTC(2021, 11, 17) + Math.floor(i / 300) * 60_000).toISOString(),
    entry_date: new Date(Date.UTC(2021, 11, 17) + Math.floor(i / 300) * 60_000)
      .toISOString()
      .slice(0, 10),
    direction: i % 4 ? 'in' : 'out',
    amount: 100 + (i % 900),
  }));
  const newestFirst = [...rows].sort((a, b) =>
    a.created_at === b.created_at
      ? b.id.localeCompare(a.id)
      : b.created_at.localeCompare(a.created_at),
  );
  // The server's page: the rows after the one named, in order, at most `limit`.
  const page = (args: Record<string, unknown>) => {
    const {
      p_after_created_at: at,
      p_after_id: id,
      p_limit: limit,
      p_direction,
    } = args as {
      p_after_created_at?: string;
      p_after_id?: string;
      p_limit: number;
      p_direction: string | null;
    };
    const after = (row: (typeof rows)[number]) =>
      !at || row.created_at < at || (row.created_at === at && row.id < id!);
    const out = [];
    for (const row of newestFirst) {
      if (out.length === limit) break;
      if (after(row) && (!p_direction || row.direction === p_direction)) out.push(row);
    }
    return out;
  };

  it('reads every row of an export once, in order, a page at a time', async () => {
    backend.rpc = vi.fn(async (_name: string, args: Record<string, unknown>) => ({
      data: page(args),
      error: null,
    }));
    const pages: number[][] = [];
    const read: string[] = [];
    const whole = await readLedgerPages({ direction: 'out' }, (rows, soFar) => {
      read.push(...rows.map((row) => row.id));
      pages.push([rows.length, soFar]);
    });
    const expected = newestFirst.filter((row) => row.direction === 'out');
    expect(whole).toEqual({ data: expected.length, error: null });
    expect(read).toEqual(expected.map((row) => row.id));
    expect(pages.at(-1)![1]).toBe(expected.length);
    expect(pages.length).toBe(Math.ceil((expected.length + 1) / LARGEST_PAGE));
    expect(pages.every(([rows]) => rows <= LARGEST_PAGE)).toBe(true);
  }, 60_000);

  it('writes the export a page to a part, the parts the whole file', async () => {
    backend.rpc = vi.fn(async (_name: string, args: Record<string, unknown>) => ({
      data: page(args),
      error: null,
    }));
    const progress: number[] = [];
    const parts: string[] = [];
    const write = (part: string) => parts.push(part);
    const error = await writeLedgerCsv({ direction: 'out' }, write, (rows) => progress.push(rows));
    const expected = newestFirst.filter((row) => row.direction === 'out');
    expect(error).toBeNull();
    expect(parts.join('')).toBe(ledgerCsvText(expected as unknown as LedgerEntryRow[]));
    // The column line, then one part for each page that held rows.
    expect(parts.length).toBe(1 + Math.ceil(expected.length / LARGEST_PAGE));
    expect(Math.max(...parts.map((part) => part.split('\n').length))).toBeLessThanOrEqual(
      LARGEST_PAGE + 1,
    );
    expect(progress.at(-1)).toBe(expected.length);

    backend.rpc = vi.fn(async () => ({ data: [], error: null }));
    parts.length = 0;
    expect(await writeLedgerCsv({}, write, () => {})).toBeNull();
    expect(parts).toEqual([ledgerCsvText([])]);
  }, 60_000);

  it('stops an export at a failed page rather than writing part of the range', async () => {
    let calls = 0;
    backend.rpc = vi.fn(async (_name: string, args: Record<string, unknown>) =>
      ++calls === 3
        ? { data: null, error: { message: 'The server is busy. Try again in a moment.' } }
        : { data: page(args), error: null },
    );
    expect(
      await writeLedgerCsv(
        {},
        () => {},
        () => {},
      ),
    ).toEqual({
      message: 'The server is busy. Try again in a moment.',
    });
  });

  it('shows the first page at once and the next as the list asks, up to the whole list', async () => {
    const reads: number[] = [];
    const readPage: PageReader<(typeof rows)[number]> = async (start, limit) => {
      const data = page({
        p_after_created_at: start?.created_at,
        p_after_id: start?.id,
        p_limit: limit,
      });
      reads.push(data.length);
      return { data, error: null };
    };
    const { result } = renderHook(() => usePagedRows('all', readPage, 500));
    await waitFor(() => expect(result.current.loading).toBe(false));
    expect(result.current.rows).toHaveLength(500);
    // The list's end scrolling into view asks for the next page, once per page.
    for (let pages = 1; !result.current.complete && pages < 20; pages += 1) {
      act(() => result.current.loadMore());
      act(() => result.current.loadMore());
      await waitFor(() =>
        expect(result.current.rows.length).toBe(Math.min(500 * (pages + 1), rows.length)),
      );
    }
    expect(reads).toEqual(Array(20).fill(500));
    expect(result.current.rows.map((row) => row.id)).toEqual(
      newestFirst.slice(0, 10_000).map((row) => row.id),
    );
  }, 60_000);
});
