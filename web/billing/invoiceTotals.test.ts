import { describe, expect, it } from 'vitest';
import { computeInvoiceTotals, lineCells } from './invoiceTotals';

describe('computeInvoiceTotals', () => {
  it('gives zeros without lines', () => {
    expect(computeInvoiceTotals([], undefined, 9, 9)).toEqual({
      subtotal: 0,
      discount: 0,
      netTaxable: 0,
      cgstPercent: 9,
      cgstAmount: 0,
      sgstPercent: 9,
      sgstAmount: 0,
      grandTotal: 0,
    });
  });

  it('takes the tax after the discount', () => {
    const lines = [
      { qty: 1, unitPrice: 4500 },
      { qty: '2', unitPrice: '750' },
    ];
    expect(computeInvoiceTotals(lines, 500, 9, '9')).toEqual({
      subtotal: 6000,
      discount: 500,
      netTaxable: 5500,
      cgstPercent: 9,
      cgstAmount: 495,
      sgstPercent: 9,
      sgstAmount: 495,
      grandTotal: 6490,
    });
  });

  it.each([
    [
      'a discount above the subtotal',
      [{ qty: 1, unitPrice: 100 }],
      250,
      9,
      { netTaxable: 0, cgstAmount: 0, grandTotal: 0, discount: 250 },
    ],
    [
      'a rate that is not a number',
      [{ qty: 1, unitPrice: 100 }],
      0,
      'nine',
      { cgstPercent: 0, cgstAmount: 0, grandTotal: 109 },
    ],
    ['unreadable lines', [{ qty: 'x', unitPrice: 100 }, { qty: 2 }, {}], 0, 9, { subtotal: 0 }],
    [
      'a negative line',
      [
        { qty: 1, unitPrice: 1000 },
        { qty: 1, unitPrice: -200 },
      ],
      0,
      9,
      { subtotal: 800, cgstAmount: 72, grandTotal: 944 },
    ],
    [
      'lines of 0.1 and 0.2',
      [
        { qty: 1, unitPrice: 0.1 },
        { qty: 1, unitPrice: 0.2 },
      ],
      0,
      0,
      { subtotal: 0.3, sgstAmount: 0.027, grandTotal: 0.327 },
    ],
    [
      '1,234.56 at 9 %',
      [{ qty: 1, unitPrice: 1234.56 }],
      0,
      9,
      { cgstAmount: 111.1104, sgstAmount: 111.1104, grandTotal: 1456.7808 },
    ],
  ])('handles %s', (_name, lines, discount, rate, expected) => {
    expect(computeInvoiceTotals(lines, discount, rate, 9)).toMatchObject(expected);
  });

  it('keeps CGST plus SGST exactly the tax, and the total exactly net plus both', () => {
    const lines = [
      { qty: 3, unitPrice: 33.33 },
      { qty: 7, unitPrice: 0.07 },
      { qty: 1, unitPrice: 1999.99 },
    ];
    const t = computeInvoiceTotals(lines, 0.01, 2.5, 6.5);
    expect(t.subtotal).toBe(2100.47);
    expect(t.netTaxable).toBe(2100.46);
    expect(t.cgstAmount).toBe(52.5115);
    expect(t.sgstAmount).toBe(136.5299);
    expect(t.grandTotal).toBe(2289.5014);
  });
});

describe('an invoice line as drawn', () => {
  const format = (amount: number) => `₹${amount.toFixed(2)}`;
  it.each([
    ['a readable line', { qty: '2', unitPrice: 1500 }, ['2', '₹1500.00', '₹3000.00', true]],
    [
      'a text price',
      { qty: 1, unitPrice: 'abc' },
      ['1', 'Unreadable price ("abc")', 'Not counted', false],
    ],
    [
      'no quantity',
      { unitPrice: 6000 },
      ['Unreadable quantity (missing)', '₹6000.00', 'Not counted', false],
    ],
  ])(
    'marks %s, never drawing ₹0.00 for what could not be read',
    (_, line, [qty, unitPrice, total, readable]) => {
      expect(lineCells(line, format)).toEqual({ qty, unitPrice, total, readable });
    },
  );
});
