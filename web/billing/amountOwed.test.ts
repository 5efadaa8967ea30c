import { describe, expect, it } from 'vitest';
import { amountOwed, totalOwed, type OwedInvoice } from './amountOwed';

const fixed = (amount: number) => ({ amount, discount_type: 'fixed' as const });
const percent = (amount: number) => ({ amount, discount_type: 'percent' as const });

describe('amountOwed', () => {
  it.each<[string, OwedInvoice, number]>([
    ['unpaid, no discount', { total_amount: 1000, paid_amount: 0 }, 1000],
    ['part paid', { total_amount: 1000, paid_amount: 400 }, 600],
    ['part paid, stored as text', { total_amount: '1000.50', paid_amount: '400.25' }, 600.25],
    [
      'a fixed discount',
      { total_amount: 1000, paid_amount: 0, invoice_discounts: [fixed(150)] },
      850,
    ],
    [
      'a percent discount of the total',
      { total_amount: 1000, paid_amount: 100, invoice_discounts: [percent(10)] },
      800,
    ],
    [
      'fixed and percent together',
      { total_amount: 2000, paid_amount: 0, invoice_discounts: [fixed(100), percent(5)] },
      1800,
    ],
    [
      'settled by a discount',
      { total_amount: 500, paid_amount: 0, invoice_discounts: [fixed(500)] },
      0,
    ],
    [
      'discount above the total',
      { total_amount: 500, paid_amount: 0, invoice_discounts: [fixed(900)] },
      0,
    ],
    ['overpaid', { total_amount: 500, paid_amount: 700 }, 0],
    ['draft with nothing billed yet', { total_amount: null, paid_amount: null }, 0],
    [
      'discount value in an older column',
      { total_amount: 1000, paid_amount: 0, invoice_discounts: [{ discount_value: 200 }] },
      800,
    ],
    [
      'unreadable discounts list',
      { total_amount: 300, paid_amount: 0, invoice_discounts: 'x' },
      300,
    ],
    [
      'exact decimals',
      { total_amount: 0.3, paid_amount: 0.1, invoice_discounts: [fixed(0.1)] },
      0.1,
    ],
  ])('%s', (_case, invoice, owed) => {
    expect(amountOwed(invoice)).toBe(owed);
  });

  it('adds up per bill, an overpaid bill counting nothing rather than less', () => {
    const invoices: OwedInvoice[] = [
      { total_amount: 500, paid_amount: 0, invoice_discounts: [fixed(500)] },
      { total_amount: 3000, paid_amount: 1000 },
      { total_amount: 3000, paid_amount: 0 },
      { total_amount: 100, paid_amount: 400 },
    ];
    expect(totalOwed(invoices)).toBe(5000);
    expect(invoices.filter((row) => amountOwed(row) > 0)).toHaveLength(2);
  });
});
