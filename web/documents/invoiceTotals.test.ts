import { describe, expect, it } from 'vitest';
import { amountInWords, spellUnderThousand } from './amountInWords';
import { computeInvoiceTotals } from './invoiceTotals';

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

describe('amountInWords', () => {
  it.each([
    [6490, 'Six Thousand Four Hundred Ninety Rupees Only'],
    [105, 'One Hundred Five Rupees Only'],
    [1001, 'One Thousand One Rupees Only'],
    [99_999, 'Ninety Nine Thousand Nine Hundred Ninety Nine Rupees Only'],
    [100_000, 'One Lakh Rupees Only'],
    [2_147_000, 'Twenty One Lakh Forty Seven Thousand Rupees Only'],
    [10_550_310, 'One Crore Five Lakh Fifty Thousand Three Hundred Ten Rupees Only'],
    [200_000_000, 'Twenty Crore Rupees Only'],
    [1, 'One Rupees Only'],
    [0.5, 'One Rupees Only'],
    [0.4, 'Zero Rupees Only'],
    [1234.5, 'One Thousand Two Hundred Thirty Five Rupees Only'],
    [-250, 'Two Hundred Fifty Rupees Only'],
    [10_000_000_000, 'One Thousand Crore Rupees Only'],
    [1_000_000_000_000, 'One Lakh Crore Rupees Only'],
    [
      12_345_678_901_234,
      'Twelve Lakh Thirty Four Thousand Five Hundred Sixty Seven Crore Eighty Nine Lakh One Thousand Two Hundred Thirty Four Rupees Only',
    ],
    [Number.NaN, 'Zero Rupees Only'],
    [Number.POSITIVE_INFINITY, 'Zero Rupees Only'],
  ])('spells %d', (amount, words) => {
    expect(amountInWords(amount)).toBe(words);
  });

  it('spells the parts under a thousand', () => {
    expect([0, 7, 19, 20, 99, 100, 110, 999].map(spellUnderThousand)).toEqual([
      '',
      'Seven',
      'Nineteen',
      'Twenty',
      'Ninety Nine',
      'One Hundred',
      'One Hundred Ten',
      'Nine Hundred Ninety Nine',
    ]);
  });
});
