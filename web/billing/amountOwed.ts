import type { InvoiceDiscountRow } from './billingRecords';
import { discountedSum } from './discounts';
import { maxMoney, readMoney, toAmount, type Money } from './money';

/** The columns every screen that shows what is owed reads from an invoice. */
export interface OwedInvoice {
  total_amount?: unknown;
  paid_amount?: unknown;
  /** The discounts granted after issue (`Partial<InvoiceDiscountRow>` rows), when the read embeds them. */
  invoice_discounts?: unknown;
}

/** What a bill asks for: its total less the discounts granted after issue, never below 0. */
export function amountDue(invoice: OwedInvoice): Money {
  const total = readMoney(invoice.total_amount);
  const embedded: unknown[] = Array.isArray(invoice.invoice_discounts)
    ? invoice.invoice_discounts
    : [];
  const discounts = embedded.filter(
    (row): row is Partial<InvoiceDiscountRow> => typeof row === 'object' && row !== null,
  );
  return maxMoney(readMoney(0), total.minus(discountedSum(total, discounts)));
}

/**
 * What one bill still owes: due after discounts less what was paid, never below 0. Every
 * screen that shows what a patient or the clinic is owed counts it with this.
 */
export function amountOwed(invoice: OwedInvoice): number {
  return toAmount(maxMoney(readMoney(0), amountDue(invoice).minus(readMoney(invoice.paid_amount))));
}

/** The bills' owed amounts added up (an overpaid bill counts 0, not less). */
export function totalOwed(invoices: readonly OwedInvoice[]): number {
  let total = readMoney(0);
  for (const invoice of invoices) total = total.plus(amountOwed(invoice));
  return toAmount(total);
}
