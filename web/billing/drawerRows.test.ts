import { describe, expect, it } from 'vitest';
import { drawerBalance, drawerRows } from './drawerRows';

const entry = (what_for: string, direction: 'in' | 'out', amount: number | string) => ({
  what_for,
  direction,
  amount,
});

describe('drawerRows', () => {
  const entries = [
    entry('Into the drawer', 'in', 5000),
    entry('Gloves', 'out', '120.5'),
    entry('Day close — recount', 'out', 200),
    entry('gloves again', 'out', 79.5),
  ];

  it('keeps the whole drawer running balance on each row a search leaves', () => {
    expect(drawerBalance(entries)).toBe(4600);
    expect(drawerRows(entries, '').map((row) => row.balance)).toEqual([4600, 4679.5, 4879.5, 5000]);
    expect(drawerRows(entries, 'GLOVES').map((row) => [row.entry.what_for, row.balance])).toEqual([
      ['gloves again', 4600],
      ['Gloves', 4879.5],
    ]);
    expect(drawerRows(entries, 'nothing')).toEqual([]);
  });
});
