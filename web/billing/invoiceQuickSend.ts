import { whatsappChatUrl } from '../foundation/layout/links';
import type { InvoiceRow } from './billingRecords';
import { amountOwed } from './amountOwed';
import { formatRupeesWhole } from './formatRupees';

type QuickSendInvoice = Pick<InvoiceRow, 'invoice_number' | 'total_amount' | 'paid_amount'> & {
  patients?: { name: string | null; phone: string | null } | null;
};

/**
 * The click-to-chat link that hands a patient their invoice without the clinic's provider, or
 * null when the patient has no phone digits on file.
 */
export function invoiceQuickSendUrl(invoice: QuickSendInvoice): string | null {
  const digits = (invoice.patients?.phone ?? '').replace(/\D/g, '');
  if (!digits) return null;
  const name = invoice.patients?.name || 'there';
  const balance = amountOwed(invoice);
  const tail =
    balance > 0 ? ` Balance due: ${formatRupeesWhole(balance)}.` : ' Paid in full — thank you!';
  const text = `Hi ${name}, here is your invoice ${invoice.invoice_number} for ${formatRupeesWhole(invoice.total_amount)}.${tail}`;
  return whatsappChatUrl(digits, text);
}
