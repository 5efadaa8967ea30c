// A long list read a page at a time and drawn a window at a time: after forty pages it draws
// the rows in view and no others, says how many rows it holds once all are read, keeps the
// focused row, and keeps its pages across a search typed and cleared.
import { act, render, screen, within } from '@testing-library/react';
import { useCallback } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FinanceTable } from './FinanceUi';
import { usePagedRows, type PagedRows } from './usePagedRows';

interface Row {
  id: string;
  invoice_number: string;
  created_at: string;
}

const PAGE = 50;
// Forty full pages and a short one.
const ALL: Row[] = Array.from({ length: 40 * PAGE + 20 }, (_, i) => ({
  id: `i${i}`,
  invoice_number: `INV-${String(i).padStart(4, '0')}`,
  created_at: new Date(Date.UTC(2026, 11, 15) - i * 60_000).toISOString(),
}));

// The row height the table counts for a row whose height it has not learnt (no layout here).
const ROW = 57;

const reads: string[] = [];
const held: { rows: PagedRows<Row> | null } = { rows: null };

/** The server's page after `after`, newest first, of the rows whose number holds `search`. */
async function readPage(search: string, after: Row | null, limit: number) {
  reads.push(search);
  const rows = ALL.filter((row) => row.invoice_number.includes(search));
  const from = after ? rows.findIndex((row) => row.id === after.id) + 1 : 0;
  return { data: rows.slice(from, from + limit), error: null };
}

function Invoices({ search }: { search: string }) {
  const reader = useCallback(
    (after: Row | null, limit: number) => readPage(search, after, limit),
    [search],
  );
  const rows = usePagedRows(`clinic:${search}`, reader, PAGE);
  held.rows = rows;
  return (
    <FinanceTable
      label="Invoices"
      head={['Invoice', 'Action']}
      rows={rows.rows}
      paging={{ complete: rows.complete, onEnd: rows.loadMore }}
      row={(row) => ({
        cells: [row.invoice_number, <button type="button">Open {row.invoice_number}</button>],
      })}
    />
  );
}

// The page is scrolled by `scrolled` pixels: the rows' body starts that far above the screen.
let scrolled = 0;
beforeEach(() => {
  scrolled = 0;
  reads.length = 0;
  vi.spyOn(HTMLTableSectionElement.prototype, 'getBoundingClientRect').mockImplementation(function (
    this: HTMLElement,
  ) {
    const top = this.tagName === 'TBODY' ? -scrolled : 0;
    return { top, bottom: top, height: 0, left: 0, right: 0, width: 0 } as DOMRect;
  });
});
afterEach(() => vi.restoreAllMocks());

// The list looks at a scroll once a frame.
const scrollTo = (y: number) =>
  act(async () => {
    scrolled = y;
    document.dispatchEvent(new Event('scroll'));
    await new Promise((resolve) => requestAnimationFrame(resolve));
  });

async function readPages(count: number) {
  for (let i = 0; i < count; i++) await act(async () => held.rows!.loadMore());
}

const drawn = () =>
  within(screen.getByRole('table', { name: 'Invoices' }))
    .getAllByRole('row')
    .slice(1)
    .map((row) => Number(row.getAttribute('aria-rowindex')) - 2);

describe('a long list drawn a window at a time', () => {
  it('after forty pages draws the rows in view, each at its place, and counts them all once read', async () => {
    render(<Invoices search="" />);
    await screen.findByText('INV-0000');
    await readPages(39);
    expect(held.rows!.rows).toHaveLength(40 * PAGE);
    const table = screen.getByRole('table', { name: 'Invoices' });
    // More may follow: the count is not known yet.
    expect(table).toHaveAttribute('aria-rowcount', '-1');
    expect(drawn().length).toBeLessThan(40);

    await scrollTo(1990 * ROW);
    const rows = drawn();
    expect(rows[0]).toBeLessThanOrEqual(1990);
    expect(rows.at(-1)).toBe(40 * PAGE - 1);
    expect(rows.length).toBeLessThan(40);
    expect(screen.getByText('INV-1990')).toBeInTheDocument();
    expect(screen.queryByText('INV-0000')).toBeNull();
    // The space above stands for every row not drawn, so the page keeps its length.
    const space = table.querySelector('tbody > tr[aria-hidden="true"]') as HTMLElement;
    expect(space.style.height).toBe(`${rows[0] * ROW}px`);

    await readPages(1);
    expect(table).toHaveAttribute('aria-rowcount', String(ALL.length + 1));
    await scrollTo(ALL.length * ROW);
    expect(drawn().at(-1)).toBe(ALL.length - 1);
    expect(screen.getByText('INV-2019')).toBeInTheDocument();
  });

  it('keeps the focused row drawn while the page scrolls away from it', async () => {
    render(<Invoices search="" />);
    await screen.findByText('INV-0000');
    await readPages(10);
    await scrollTo(300 * ROW);
    const button = screen.getByRole('button', { name: 'Open INV-0300' });
    act(() => button.focus());
    await scrollTo(0);
    expect(screen.getByText('INV-0000')).toBeInTheDocument();
    expect(document.activeElement).toBe(button);
    expect(drawn()).toContain(300);
  });

  it('shows the pages read before at once when a search is cleared, reading none again', async () => {
    const { rerender } = render(<Invoices search="" />);
    await screen.findByText('INV-0000');
    await readPages(39);
    rerender(<Invoices search="INV-1" />);
    await screen.findByText('INV-1000');
    expect(held.rows!.rows.every((row) => row.invoice_number.includes('INV-1'))).toBe(true);
    const before = reads.length;
    rerender(<Invoices search="" />);
    expect(held.rows!.rows).toHaveLength(40 * PAGE);
    expect(held.rows!.loading).toBe(false);
    expect(screen.getByText('INV-0000')).toBeInTheDocument();
    expect(reads.length).toBe(before);
    // And it reads on from where it was.
    await readPages(1);
    expect(held.rows!.rows).toHaveLength(ALL.length);
    expect(held.rows!.complete).toBe(true);
  });
});
