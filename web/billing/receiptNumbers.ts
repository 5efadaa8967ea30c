import type { InvoicePaymentRow } from './billingRecords';
import { padSequence, yearPrefix } from './documentNumbers';

export interface NumberedReceipt<P> {
  payment: P;
  receiptNumber: string;
}

type ReceiptPayment = Pick<InvoicePaymentRow, 'paid_at'> & { created_at?: string | null };

function instant(text: string | null | undefined): number | null {
  if (!text) return null;
  const time = Date.parse(text);
  return Number.isNaN(time) ? null : time;
}

/** Earlier first; a missing instant sorts after every known one. */
function compareInstants(a: number | null, b: number | null): number {
  if (a === null || b === null) return a === b ? 0 : a === null ? 1 : -1;
  return a - b;
}

/**
 * The invoice's payments in receipt order (by `paid_at`, then the payment's `created_at`,
 * then as given), each with its receipt number: "RCP-", the year, "-" and its place from 1.
 * The year is that of `paid_at`'s UTC date, because `paid_at` is midnight UTC of the chosen
 * day and its local year is wrong west of UTC on 1 January; a payment without `paid_at`
 * takes the local year of the invoice's `created_at`. Receipts are never stored, so removing
 * a payment renumbers the ones after it.
 */
export function numberReceipts<P extends ReceiptPayment>(
  payments: readonly P[],
  invoiceCreatedAt: string | null | undefined,
): NumberedReceipt<P>[] {
  const created = instant(invoiceCreatedAt);
  const fallbackYear = new Date(created ?? Date.now()).getFullYear();
  return payments
    .map((payment) => ({
      payment,
      paid: instant(payment.paid_at),
      made: instant(payment.created_at),
    }))
    .sort((a, b) => compareInstants(a.paid, b.paid) || compareInstants(a.made, b.made))
    .map(({ payment, paid }, index) => {
      const year = paid === null ? fallbackYear : new Date(paid).getUTCFullYear();
      return { payment, receiptNumber: `${yearPrefix('RCP', year)}${padSequence(index + 1)}` };
    });
}
