import { describe, expect, it } from 'vitest';
import { formatRupees, formatRupeesWhole } from './formatRupees';

describe('rupee formats', () => {
  it.each([
    [123456.7, '₹1,23,456.70', '₹1,23,457'],
    ['1456.7808', '₹1,456.78', '₹1,457'],
    [-2500.4, '-₹2,500.40', '-₹2,500'],
    [-0.2, '-₹0.20', '₹0'],
    ['twelve', '₹0.00', '₹0'],
    [null, '₹0.00', '₹0'],
  ])('%j shows as %s and %s', (value, twoDecimals, whole) => {
    expect(formatRupees(value)).toBe(twoDecimals);
    expect(formatRupeesWhole(value)).toBe(whole);
  });
});
