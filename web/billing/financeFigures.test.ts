import { describe, expect, it } from 'vitest';
import { dayCollection, ledgerTotals } from './financeFigures';

const row = (
  amount: number,
  payment_method: string | null,
  direction: 'in' | 'out' = 'in',
  entry_date = '2026-12-15',
) => ({
  amount,
  payment_method,
  direction,
  entry_date,
});

describe('dayCollection', () => {
  it('splits cash from online and leaves out rows without a method, money out and other days', () => {
    const rows = [
      row(100.1, 'Cash'),
      row(200.2, 'UPI'),
      row(50, 'Cheque'),
      row(30, null),
      row(999, 'Cash', 'out'),
      row(70, 'Cash', 'in', '2026-12-14'),
    ];
    const day = dayCollection(rows, '2026-12-15');
    expect(day).toMatchObject({ cash: 100.1, online: 250.2, total: 350.3 });
    expect(day.rows).toHaveLength(4);
  });
});

describe('ledgerTotals', () => {
  it('nets money in against money out exactly', () => {
    expect(ledgerTotals([row(0.1, 'Cash'), row(0.2, 'UPI'), row(0.3, 'Cash', 'out')])).toEqual({
      moneyIn: 0.3,
      moneyOut: 0.3,
      net: 0,
    });
  });
});
