import { afterEach, describe, expect, it } from 'vitest';
import type { LedgerEntryRow } from './billingRecords';
import {
  formatDayMonth,
  formatInstantDate,
  formatPaymentReceived,
  formatInstantDateTime,
  formatRelativeDays,
  formatTimeOfDay,
  clinicToday,
  periodStart,
} from './financeDates';
import { drillDownSource } from './financeDrillDown';

const originalZone = process.env.TZ;
afterEach(() => {
  process.env.TZ = originalZone;
});

const ledgerRow = (id: string, entry_date: string): LedgerEntryRow =>
  ({
    id,
    entry_date,
    entity_name: id,
    description: '',
    direction: 'in',
    amount: 100,
    payment_method: 'Cash',
    created_at: `${entry_date}T12:00:00Z`,
  }) as LedgerEntryRow;

describe.each(['Asia/Kolkata', 'America/New_York'])('periods in %s', (zone) => {
  // 09:00 on 16 Dec 2026 on the clinics' clock, still the 15th in New York: the money
  // screens count days on the clinics' clock wherever the browser is.
  const nowText = '2026-12-16T03:30:00Z';
  const today = '2026-12-16';

  it("keeps today's rows in Today and counts 7 days and the month from the clinics' midnights", () => {
    process.env.TZ = zone;
    const now = new Date(nowText);
    expect(clinicToday(now)).toBe(today);
    const [y, m, d] = today.split('-').map(Number);
    const day = (offset: number) => {
      const date = new Date(Date.UTC(y, m - 1, d - offset));
      return date.toISOString().slice(0, 10);
    };
    const ledger = [
      ledgerRow('today', day(0)),
      ledgerRow('sixDaysAgo', day(6)),
      ledgerRow('sevenDaysAgo', day(7)),
      ledgerRow('monthStart', `${today.slice(0, 8)}01`),
      ledgerRow('lastMonth', '2026-11-30'),
    ];
    // The server keeps the rows dated from the source's day on.
    const titles = (period: 'today' | 'week' | 'month' | 'all') => {
      const source = drillDownSource('moneyIn', periodStart(period, now));
      const since = source.list === 'ledger' ? source.query.since : undefined;
      return ledger.filter((row) => !since || row.entry_date >= since).map((row) => row.id);
    };
    expect(titles('today')).toEqual(['today']);
    expect(titles('week')).toEqual(['today', 'sixDaysAgo']);
    expect(titles('month')).toEqual(['today', 'sixDaysAgo', 'sevenDaysAgo', 'monthStart']);
    expect(titles('all')).toHaveLength(5);
  });

  it("dates invoices by their instant against the clinics' midnight", () => {
    process.env.TZ = zone;
    const now = new Date(nowText);
    const clinicMidnight = new Date('2026-12-16T00:00:00+05:30');
    const invoices = [
      { id: 'after', created_at: new Date(clinicMidnight.getTime() + 60_000).toISOString() },
      { id: 'before', created_at: new Date(clinicMidnight.getTime() - 60_000).toISOString() },
    ];
    // The server keeps the invoices created from the source's instant on.
    const source = drillDownSource('totalInvoices', periodStart('today', now));
    const since = source.list === 'invoices' ? source.query.since : undefined;
    expect(invoices.filter((row) => row.created_at >= since!).map((row) => row.id)).toEqual([
      'after',
    ]);
  });
});

describe('formatRelativeDays', () => {
  const now = new Date('2026-12-15T12:00:00Z');
  it.each([
    ['2026-12-15T11:30:00Z', 'Just now'],
    ['2026-12-15T13:00:00Z', 'Just now'],
    ['2026-12-15T07:00:00Z', '5h ago'],
    ['2026-12-14T12:00:01Z', '23h ago'],
    ['2026-12-14T12:00:00Z', 'Yesterday'],
    ['2026-12-12T11:00:00Z', '3 days ago'],
    [null, ''],
  ])('%s reads %s', (instant, text) => {
    expect(formatRelativeDays(instant, now)).toBe(text);
  });
});

describe('instant formats', () => {
  const formats = { formatInstantDate, formatDayMonth, formatInstantDateTime, formatTimeOfDay };
  it.each(Object.entries(formats))(
    '%s leaves an absent or unreadable instant blank',
    (_, format) => {
      for (const instant of [null, undefined, '', 'not a date']) expect(format(instant)).toBe('');
    },
  );
  it('writes a readable instant in local time', () => {
    const instant = new Date(2026, 2, 5, 9, 7).toISOString();
    expect(formatInstantDate(instant)).toBe('05 Mar 2026');
    expect(formatDayMonth(instant)).toBe('05 Mar');
    expect(formatInstantDateTime(instant)).toBe(new Date(instant).toLocaleString());
  });
});

describe.each(['Asia/Kolkata', 'America/New_York'])('a payment received, in %s', (zone) => {
  it.each([
    // Recorded at 17:40 on 17 Dec on the clinics' clock, for that day: the moment is kept.
    ['2026-12-17T00:00:00.000Z', '2026-12-17T12:10:00Z', '17 Dec 2026 05:40 PM'],
    // Recorded at 01:00 on the 17th there (the 16th in UTC and New York), for the 17th.
    ['2026-12-17T00:00:00.000Z', '2026-12-16T19:30:00Z', '17 Dec 2026 01:00 AM'],
    // Entered on the 18th for the 17th: the day alone, with no invented time.
    ['2026-12-17T00:00:00.000Z', '2026-12-18T05:00:00Z', '17 Dec 2026'],
    ['2026-12-17T00:00:00.000Z', null, '17 Dec 2026'],
    [null, '2026-12-17T05:00:00Z', ''],
  ])('paid %j, recorded %j, shows %j', (paidAt, createdAt, shown) => {
    process.env.TZ = zone;
    expect(formatPaymentReceived(paidAt, createdAt)).toBe(shown);
  });
});
