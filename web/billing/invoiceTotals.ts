import { maxMoney, parseMoney, percentOf, readMoney, toAmount, type Money } from './money';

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

/** A stored value as a line shows it when it cannot be read as a number. */
function storedAs(value: unknown): string {
  if (value === null || value === undefined || value === '') return 'missing';
  return `"${typeof value === 'string' ? value : JSON.stringify(value)}"`;
}

/**
 * A line's quantity, unit price and amount as drawn: a quantity or price that cannot be read
 * as a number is marked so, and the line then has no amount, rather than one of 0.
 */
export function lineCells(
  line: TotalsLine,
  format: (amount: number) => string,
): { qty: string; unitPrice: string; total: string; readable: boolean } {
  const qty = parseMoney(line.qty);
  const price = parseMoney(line.unitPrice);
  const readable = qty !== null && price !== null;
  return {
    qty: qty === null ? `Unreadable quantity (${storedAs(line.qty)})` : String(toAmount(qty)),
    unitPrice:
      price === null ? `Unreadable price (${storedAs(line.unitPrice)})` : format(toAmount(price)),
    total: readable ? format(toAmount(qty.times(price))) : 'Not counted',
    readable,
  };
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
