import { afterEach, describe, expect, it, vi } from 'vitest';
import { discountType, discountValue } from './discounts';
import { percentOf, readAmount, readMoney, sumMoney, toAmount } from './money';
import { numberReceipts } from './receiptNumbers';
import { editorStatusLabel, financeStatusLabel } from './statusLabels';

describe('money', () => {
  it.each([
    [12, 12],
    ['2', 2],
    [' 1234.56 ', 1234.56],
    ['-5', -5],
    ['1e3', 1000],
    ['', 0],
    ['12 rupees', 0],
    [null, 0],
    [undefined, 0],
    [Number.NaN, 0],
    [Number.POSITIVE_INFINITY, 0],
    [{}, 0],
  ])('reads %j as %j', (value, expected) => {
    expect(readAmount(value)).toBe(expected);
  });

  it('adds and takes percentages exactly', () => {
    expect(toAmount(sumMoney([0.1, 0.2]))).toBe(0.3);
    const half = percentOf(readMoney(1234.56), readMoney(9));
    expect(toAmount(half)).toBe(111.1104);
    expect(toAmount(half.plus(half))).toBe(222.2208);
  });
});

describe('discount reads', () => {
  it.each([
    [{ amount: 50, discount_amount: 60 }, 50],
    [{ discount_amount: '60' }, 60],
    [{ discount_value: 70 }, 70],
    [{ value: 80 }, 0],
    [{}, 0],
  ])('reads %j as %i', (row, expected) => {
    expect(discountValue(row)).toBe(expected);
  });

  it('counts a missing type as fixed', () => {
    expect(discountType({})).toBe('fixed');
    expect(discountType({ discount_type: 'percent' })).toBe('percent');
  });
});

describe('status labels', () => {
  it.each([
    ['draft', 2, 'Incomplete'],
    ['paid', 1, 'Paid'],
    ['pending', 1, 'Partial'],
    ['partial', 0, 'Unpaid'],
    ['pending', 0, 'Unpaid'],
  ])('the editor labels %s with %i payments %s', (status, count, label) => {
    expect(editorStatusLabel(status, count).label).toBe(label);
  });

  it.each([
    ['paid', 'Paid Successfully'],
    ['partial', 'Pending'],
    ['pending', 'Pending'],
    ['draft', 'Incomplete'],
    [null, 'Incomplete'],
  ])('the finance page labels %s %s', (status, label) => {
    expect(financeStatusLabel(status).label).toBe(label);
  });
});

describe('receipt numbers', () => {
  afterEach(() => {
    vi.unstubAllEnvs();
  });

  it('numbers by payment date, then by entry, and renumbers after a removal', () => {
    const payments = [
      { id: 'c', paid_at: '2026-03-05T00:00:00.000Z', created_at: '2026-03-05T10:00:00Z' },
      { id: 'a', paid_at: '2026-03-01T00:00:00.000Z', created_at: '2026-03-09T10:00:00Z' },
      { id: 'b2', paid_at: '2026-03-05T00:00:00.000Z', created_at: '2026-03-05T09:00:00Z' },
      { id: 'late', paid_at: null, created_at: '2026-03-01T08:00:00Z' },
    ];
    const numbered = numberReceipts(payments, '2025-12-20T10:00:00Z');
    expect(numbered.map((r) => [r.payment.id, r.receiptNumber])).toEqual([
      ['a', 'RCP-2026-0001'],
      ['b2', 'RCP-2026-0002'],
      ['c', 'RCP-2026-0003'],
      ['late', 'RCP-2025-0004'],
    ]);
    const afterRemoval = numberReceipts(payments.slice(0, 1), null);
    expect(afterRemoval[0].receiptNumber).toBe('RCP-2026-0001');
  });

  it('keeps the chosen day’s year west of UTC on 1 January', () => {
    vi.stubEnv('TZ', 'America/New_York');
    const [receipt] = numberReceipts([{ paid_at: '2027-01-01T00:00:00.000Z' }], null);
    expect(receipt.receiptNumber).toBe('RCP-2027-0001');
  });

  it('takes the invoice’s local year for a payment without a date', () => {
    vi.stubEnv('TZ', 'Asia/Kolkata');
    const [receipt] = numberReceipts([{ paid_at: null }], '2026-12-31T20:00:00.000Z');
    expect(receipt.receiptNumber).toBe('RCP-2027-0001');
  });
});
