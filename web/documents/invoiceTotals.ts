import { maxMoney, percentOf, readMoney, toAmount, type Money } from '../billing/money';

/** Any record with a quantity and a unit price, as numbers or numeric text. */
export interface TotalsLine {
  qty?: unknown;
  unitPrice?: unknown;
}

/** The totals block of an invoice, in rupees and percent, never rounded. */
export interface InvoiceTotals {
  subtotal: number;
  /** The discount as given, even when it is larger than the subtotal. */
  discount: number;
  /** Subtotal less discount, never below 0; the taxes are taken on it. */
  netTaxable: number;
  cgstPercent: number;
  cgstAmount: number;
  sgstPercent: number;
  sgstAmount: number;
  grandTotal: number;
}

function lineAmount(line: TotalsLine): Money {
  return readMoney(line.qty).times(readMoney(line.unitPrice));
}

/** A line's amount: its quantity times its unit price, exactly. */
export function lineTotal(line: TotalsLine): number {
  return toAmount(lineAmount(line));
}

/**
 * The invoice's totals from its lines, its discount in rupees (a percentage discount is turned
 * into rupees by the caller) and its two GST rates. Every value that does not read as a number
 * counts as 0; negative values are taken as they are. The arithmetic is exact decimal, so the
 * results are the numbers nearest the exact values and CGST plus SGST is exactly the tax.
 */
export function computeInvoiceTotals(
  items: readonly TotalsLine[],
  discount: unknown,
  cgstPercent: unknown,
  sgstPercent: unknown,
): InvoiceTotals {
  let subtotal = readMoney(0);
  for (const line of items) subtotal = subtotal.plus(lineAmount(line));
  const discountValue = readMoney(discount);
  const netTaxable = maxMoney(readMoney(0), subtotal.minus(discountValue));
  const cgstRate = readMoney(cgstPercent);
  const sgstRate = readMoney(sgstPercent);
  const cgstAmount = percentOf(netTaxable, cgstRate);
  const sgstAmount = percentOf(netTaxable, sgstRate);
  return {
    subtotal: toAmount(subtotal),
    discount: toAmount(discountValue),
    netTaxable: toAmount(netTaxable),
    cgstPercent: toAmount(cgstRate),
    cgstAmount: toAmount(cgstAmount),
    sgstPercent: toAmount(sgstRate),
    sgstAmount: toAmount(sgstAmount),
    grandTotal: toAmount(netTaxable.plus(cgstAmount).plus(sgstAmount)),
  };
}
