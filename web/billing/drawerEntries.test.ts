import { describe, expect, it } from 'vitest';
import type { PettyCashEntryRow } from './billingRecords';
import {
  drawerFigures,
  drawerRows,
  pettyCashEntryFor,
  type PettyCashInput,
  type PettyCashMode,
} from './drawerEntries';
import { dateInPeriod, formatCalendarDate, periodStart } from './financeDates';
import { drawerDrillDown } from './financeDrillDown';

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

  // Amounts as the backend sends them (numbers and decimal text), searches in any letter case.
  const gloves = [
    entry('topup', 'in', 5000, 'Into the drawer', '2026-03-01'),
    entry('spend', 'out', '120.5', 'Gloves', '2026-03-01'),
    entry('adjustment', 'out', 200, 'Day close — recount', '2026-03-01'),
    entry('spend', 'out', 79.5, 'gloves again', '2026-03-01'),
  ];
  it.each([
    [
      drawer,
      '',
      [
        ['Coins', 4800.1],
        ['Day close — recount', 4800],
        ['Tea for staff', 4819.7],
        ['Gloves', 4819.9],
        ['Into the drawer', 5000],
      ],
    ],
    [drawer, 'TEA', [['Tea for staff', 4819.7]]],
    [drawer, 'nothing like it', []],
    [
      gloves,
      '',
      [
        ['gloves again', 4600],
        ['Day close — recount', 4679.5],
        ['Gloves', 4879.5],
        ['Into the drawer', 5000],
      ],
    ],
    [
      gloves,
      'GLOVES',
      [
        ['gloves again', 4600],
        ['Gloves', 4879.5],
      ],
    ],
  ])(
    'show rows newest first, each with the whole drawer balance, also under a search (%#)',
    (entries, search, shown) => {
      expect(drawerRows(entries, search).map((row) => [row.entry.what_for, row.balance])).toEqual(
        shown,
      );
    },
  );

  it('balance the rows of a search against the whole drawer', () => {
    expect(drawerFigures(gloves).balance).toBe(4600);
  });

  it("drill down by the clinics' day of the period start, newest first", () => {
    // 23:30 on 1 March on the clinics' clock.
    const now = new Date('2026-03-01T18:00:00Z');
    const view = (kind: 'drawer' | 'spent' | 'toppedUp', period: 'today' | 'week' | 'all') =>
      drawerDrillDown(kind, periodStart(period, now), drawer);
    expect(view('spent', 'today')).toEqual({
      title: 'Spent',
      totalLabel: '₹0',
      totalSubtitle: null,
      listTitle: 'Recent entries',
      items: [{ key: 'e3', title: 'Tea for staff', subtitle: 'Spend · Other', amount: -0.2 }],
    });
    const week = view('drawer', 'week');
    expect(week.title).toBe('In the drawer');
    expect(week.items.map((item) => item.subtitle)).toEqual([
      'Top-up',
      'Adjustment',
      'Spend · Other',
      'Spend · Dental materials',
    ]);
    expect(week.totalLabel).toBe('₹200');
    expect(view('toppedUp', 'all')).toMatchObject({ title: 'Topped up', totalLabel: '₹5,000' });
  });
});

describe('entry-date periods', () => {
  // 00:10 on 5 March on the clinics' clock.
  const JUST_AFTER_MIDNIGHT = new Date('2026-03-04T18:40:00Z');
  it.each([
    ['today', '2026-03-05'],
    ['week', '2026-02-27'],
    ['month', '2026-03-01'],
  ] as const)('%s starts on %s', (period, day) => {
    expect(periodStart(period, JUST_AFTER_MIDNIGHT)?.day).toBe(day);
  });

  it("keep today's entries just after the clinics' midnight and drop yesterday's", () => {
    const today = periodStart('today', JUST_AFTER_MIDNIGHT);
    expect(dateInPeriod('2026-03-05', today)).toBe(true);
    expect(dateInPeriod('2026-03-04', today)).toBe(false);
    expect(dateInPeriod(null, today)).toBe(false);
    // All time has no start, so even an undated entry belongs to it.
    expect(periodStart('all')).toBeNull();
    expect(dateInPeriod(null, periodStart('all'))).toBe(true);
  });

  it('shows entry dates as day, short month and year', () => {
    expect(formatCalendarDate('2026-03-05')).toBe('05 Mar 2026');
  });
});
