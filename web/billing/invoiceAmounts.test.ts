import { describe, expect, it } from 'vitest';
import {
  lastPaymentDays,
  issuedAmounts,
  paymentRefusal,
  remainingAfterEach,
  settledAmount,
} from './invoiceAmounts';

const lines = [{ qty: 2, unit_price: 500 }];

describe('issuedAmounts', () => {
  it.each([
    {
      name: '1,180 at 9 + 9 splits into 1,000 and 180',
      invoice: { total_amount: 1180, cgst_percent: 9, sgst_percent: 9 },
      discounts: [],
      payments: [],
      expected: { base: 1000, gst: 180, due: 1180, balance: 1180 },
    },
    {
      name: 'a stored total of 0 falls back to the lines',
      invoice: { total_amount: 0, cgst_percent: null, sgst_percent: null },
      discounts: [],
      payments: [],
      expected: { gross: 1000, base: 1000, gst: 0, due: 1000 },
    },
    {
      name: '10 % off 1,180 leaves 1,062',
      invoice: { total_amount: 1180, cgst_percent: 9, sgst_percent: 9 },
      discounts: [{ amount: 10, discount_type: 'percent' }],
      payments: [],
      expected: { discounts: 118, due: 1062 },
    },
    {
      name: 'a fixed 2,000 off leaves nothing due',
      invoice: { total_amount: 1180, cgst_percent: 9, sgst_percent: 9 },
      discounts: [{ discount_value: 2000, discount_type: null }],
      payments: [{ amount: 0 }],
      expected: { due: 0, balance: 0, paidShare: 0 },
    },
    {
      name: 'a four-decimal balance is kept exactly',
      invoice: { total_amount: '1456.7808', cgst_percent: 0, sgst_percent: 0 },
      discounts: [],
      payments: [{ amount: '0.1' }, { amount: 0.2 }],
      expected: { paid: 0.3, balance: 1456.4808, paidShare: 0 },
    },
  ])('$name', ({ invoice, discounts, payments, expected }) => {
    expect(issuedAmounts(invoice, lines, discounts, payments)).toMatchObject(expected);
  });
});

describe('payment amounts', () => {
  it.each([
    { typed: 1456.78, balance: 1456.7808, recorded: 1456.7808, refusal: null },
    {
      typed: 1456.785,
      balance: 1456.7808,
      recorded: 1456.785,
      refusal: 'Payment cannot exceed the balance due.',
    },
    { typed: 500, balance: 1000, recorded: 500, refusal: null },
    { typed: 0, balance: 1000, recorded: 0, refusal: 'Enter a valid payment amount.' },
    { typed: -5, balance: 1000, recorded: -5, refusal: 'Enter a valid payment amount.' },
  ])('$typed against $balance', ({ typed, balance, recorded, refusal }) => {
    expect(paymentRefusal(typed, balance)).toBe(refusal);
    expect(settledAmount(typed, balance)).toBe(recorded);
  });

  it('counts what is left after each payment, never below 0', () => {
    expect(remainingAfterEach(1000, [{ amount: 400 }, { amount: '600.5' }])).toEqual([600, 0]);
  });
});

describe('lastPaymentDays', () => {
  it.each([
    ['2026-12-15', '2026-12-15', 'Today'],
    ['2026-12-14', '2026-12-15', 'Yesterday'],
    ['2026-11-30', '2026-12-02', '2 days ago'],
    ['2026-12-16', '2026-12-15', 'Today'],
  ])('%s seen on %s reads %s', (paidOn, today, text) => {
    expect(lastPaymentDays(paidOn, today)).toBe(text);
  });
});
