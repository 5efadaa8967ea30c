import { describe, expect, it } from 'vitest';
import type { PettyCashEntryRow } from './billingRecords';
import {
  drawerDrillDown,
  drawerFigures,
  drawerRows,
  pettyCashEntryFor,
  type PettyCashInput,
  type PettyCashMode,
} from './drawerEntries';
import { entryDateInPeriod, formatEntryDate, periodStartDay } from './entryDates';

const typed = (input: Partial<PettyCashInput>): PettyCashInput => ({
  amount: '',
  counted: '',
  whatFor: '',
  category: 'Dental materials',
  ...input,
});

describe('the entry a drawer dialog writes', () => {
  it.each<[PettyCashMode, Partial<PettyCashInput>, number, object]>([
    [
      'topup',
      { amount: '2000' },
      0,
      { kind: 'topup', what_for: 'Into the drawer', category: null, direction: 'in', amount: 2000 },
    ],
    [
      'topup',
      { amount: '500.25', whatFor: '  From HDFC ' },
      0,
      { what_for: 'From HDFC', amount: 500.25 },
    ],
    [
      'spend',
      { amount: '180', whatFor: ' Gloves ', category: 'Housekeeping' },
      0,
      {
        kind: 'spend',
        what_for: 'Gloves',
        category: 'Housekeeping',
        direction: 'out',
        amount: 180,
      },
    ],
    [
      'adjust',
      { amount: '-150' },
      0,
      {
        kind: 'adjustment',
        what_for: 'Manual adjustment',
        category: null,
        direction: 'out',
        amount: 150,
      },
    ],
    [
      'adjust',
      { amount: '75', whatFor: 'Found in till' },
      0,
      { what_for: 'Found in till', direction: 'in', amount: 75 },
    ],
    [
      'close',
      { counted: '5000' },
      5000,
      { kind: 'adjustment', what_for: 'Day close — matched', direction: 'in', amount: 0 },
    ],
    [
      'close',
      { counted: '4800' },
      5000,
      { what_for: 'Day close — recount', direction: 'out', amount: 200 },
    ],
    [
      'close',
      { counted: '0.3' },
      0.1,
      { what_for: 'Day close — recount', direction: 'in', amount: 0.2 },
    ],
    ['close', { counted: '0' }, 120, { direction: 'out', amount: 120 }],
  ])('%s %o against a balance of %d', (mode, input, balance, expected) => {
    const built = pettyCashEntryFor(mode, typed(input), balance);
    expect(built.error).toBeNull();
    expect(built.entry).toMatchObject(expected);
  });

  it.each<[PettyCashMode, Partial<PettyCashInput>, string]>([
    ['topup', {}, 'Enter a valid amount.'],
    ['topup', { amount: '0' }, 'Enter a valid amount.'],
    ['topup', { amount: '-5' }, 'Enter a valid amount.'],
    ['spend', { amount: '12abc', whatFor: 'Tea' }, 'Enter a valid amount.'],
    ['spend', { amount: '40', whatFor: '   ' }, 'What was this spent on?'],
    ['adjust', { amount: '0' }, 'Enter a non-zero amount.'],
    ['adjust', {}, 'Enter a non-zero amount.'],
    ['close', { counted: '' }, 'Enter what was actually counted.'],
    ['close', { counted: '-1' }, 'Enter what was actually counted.'],
  ])('%s refuses %o', (mode, input, message) => {
    expect(pettyCashEntryFor(mode, typed(input), 100)).toEqual({ entry: null, error: message });
  });
});

let created = 0;
const entry = (
  kind: PettyCashEntryRow['kind'],
  direction: PettyCashEntryRow['direction'],
  amount: number | string,
  what_for: string,
  entry_date = '2026-03-01',
  category: string | null = null,
): PettyCashEntryRow => {
  created += 1;
  return {
    id: `e${created}`,
    clinic_id: 'root-1',
    kind,
    direction,
    amount,
    what_for,
    category,
    entry_date,
    created_at: `2026-03-01T10:${String(created).padStart(2, '0')}:00.000Z`,
  };
};

const drawer = [
  entry('topup', 'in', 5000, 'Into the drawer', '2026-02-10'),
  entry('spend', 'out', '180.10', 'Gloves', '2026-02-27', 'Dental materials'),
  entry('spend', 'out', 0.2, 'Tea for staff', '2026-03-01', 'Other'),
  entry('adjustment', 'out', 19.7, 'Day close — recount', '2026-03-01'),
  entry('topup', 'in', 0.1, 'Coins', '2026-03-01'),
];

describe('drawer figures', () => {
  it('count every entry in the balance, and spends and top-ups on their own, to the paisa', () => {
    expect(drawerFigures(drawer)).toEqual({ balance: 4800.1, spent: 180.3, toppedUp: 5000.1 });
    expect(drawerFigures([])).toEqual({ balance: 0, spent: 0, toppedUp: 0 });
  });

  it('show rows newest first, each with the whole drawer balance, also under a search', () => {
    const all = drawerRows(drawer, '');
    expect(all.map((row) => [row.entry.what_for, row.balance])).toEqual([
      ['Coins', 4800.1],
      ['Day close — recount', 4800],
      ['Tea for staff', 4819.7],
      ['Gloves', 4819.9],
      ['Into the drawer', 5000],
    ]);
    expect(drawerRows(drawer, 'TEA').map((row) => [row.entry.what_for, row.balance])).toEqual([
      ['Tea for staff', 4819.7],
    ]);
    expect(drawerRows(drawer, 'nothing like it')).toEqual([]);
  });

  it('drill down by the local day of the period start, newest first', () => {
    const now = new Date(2026, 2, 1, 23, 30);
    const spent = drawerDrillDown('spent', drawer, 'today', now);
    expect(spent).toEqual({
      title: 'Spent',
      totalLabel: '₹0',
      listTitle: 'Recent entries',
      items: [{ key: 'e3', title: 'Tea for staff', subtitle: 'Spend · Other', amount: -0.2 }],
    });
    const week = drawerDrillDown('balance', drawer, 'week', now);
    expect(week.items.map((item) => item.subtitle)).toEqual([
      'Top-up',
      'Adjustment',
      'Spend · Other',
      'Spend · Dental materials',
    ]);
    expect(week.totalLabel).toBe('₹200');
    expect(drawerDrillDown('toppedUp', drawer, 'all', now).totalLabel).toBe('₹5,000');
  });
});

describe('entry-date periods', () => {
  it.each([
    ['today', '2026-03-05'],
    ['week', '2026-02-27'],
    ['month', '2026-03-01'],
    ['all', '1970-01-01'],
  ] as const)('%s starts on %s', (period, day) => {
    expect(periodStartDay(period, new Date(2026, 2, 5, 0, 10))).toBe(day);
  });

  it("keep today's entries just after local midnight and drop yesterday's", () => {
    const now = new Date(2026, 2, 5, 0, 10);
    expect(entryDateInPeriod('2026-03-05', 'today', now)).toBe(true);
    expect(entryDateInPeriod('2026-03-04', 'today', now)).toBe(false);
    expect(entryDateInPeriod(null, 'today', now)).toBe(false);
    expect(entryDateInPeriod(null, 'all', now)).toBe(true);
  });

  it('shows entry dates as day, short month and year', () => {
    expect(formatEntryDate('2026-03-05')).toBe('05 Mar 2026');
  });
});
