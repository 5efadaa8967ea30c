// Today's Collection reads only its day's money in from the server (the day, direction "in",
// newest first). On a large cash book, its rows and three figures are those the whole book
// gives for the day.
import { describe, expect, it } from 'vitest';
import type { LedgerEntryRow } from './billingRecords';
import { dayCollection } from './financeFigures';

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
