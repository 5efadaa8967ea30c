import { printInvoice } from '../documents/printDocuments';
import { backendClient } from '../foundation/backend/backendClient';
import type { BackendError } from '../foundation/backend/types';
import { whatsappChatUrl } from '../foundation/layout/links';
import {
  notificationWasSent,
  sendNotification,
  type NotificationVariables,
} from '../foundation/notifications/sendNotification';
import type {
  InvoiceDiscountRow,
  InvoiceItemRow,
  InvoicePaymentRow,
  InvoiceRow,
} from './billingRecords';

/** An invoice with everything the editor shows of it. */
export interface LoadedInvoice {
  invoice: InvoiceRow;
  items: InvoiceItemRow[];
  discounts: InvoiceDiscountRow[];
  payments: InvoicePaymentRow[];
}

/** Reads the invoice (with its patient), its lines, discounts and payments at once. */
export async function loadInvoice(
  id: string,
): Promise<{ data: LoadedInvoice | null; error: BackendError | null }> {
  const [invoice, items, discounts, payments] = await Promise.all([
    backendClient
      .from<InvoiceRow>('invoices')
      .select('*, patients(name, phone)')
      .eq('id', id)
      .maybeSingle(),
    backendClient
      .from<InvoiceItemRow>('invoice_items')
      .select('*')
      .eq('invoice_id', id)
      .order('created_at'),
    backendClient
      .from<InvoiceDiscountRow>('invoice_discounts')
      .select('*')
      .eq('invoice_id', id)
      .order('created_at'),
    backendClient
      .from<InvoicePaymentRow>('invoice_payments')
      .select('*')
      .eq('invoice_id', id)
      .order('paid_at'),
  ]);
  if (invoice.error || !invoice.data) {
    return { data: null, error: invoice.error ?? { message: 'This invoice no longer exists.' } };
  }
  // Lines, discounts or payments that could not be read would show a wrong balance.
  const failed = items.error ?? discounts.error ?? payments.error;
  if (failed) return { data: null, error: failed };
  return {
    data: {
      invoice: invoice.data,
      items: items.data ?? [],
      discounts: discounts.data ?? [],
      payments: payments.data ?? [],
    },
    error: null,
  };
}

export type PrintOutcome = 'printed' | 'no-patient' | 'blocked';

/** Prints the invoice as given (the caller puts in the figures the paper must carry). */
export async function printLoadedInvoice(
  invoice: InvoiceRow,
  items: readonly InvoiceItemRow[],
): Promise<PrintOutcome> {
  const [patient, appointment] = await Promise.all([
    backendClient.from('patients').select('*').eq('id', invoice.patient_id).maybeSingle(),
    invoice.appointment_id
      ? backendClient
          .from('appointments')
          .select('*')
          .eq('id', invoice.appointment_id)
          .maybeSingle()
      : Promise.resolve({ data: null, error: null }),
  ]);
  if (!patient.data) return 'no-patient';
  const doctorId = (appointment.data as { doctor_id?: string } | null)?.doctor_id;
  const doctor = doctorId
    ? (await backendClient.from('doctors').select('*').eq('id', doctorId).maybeSingle()).data
    : null;
  const printed = await printInvoice(
    invoice,
    patient.data as { id: string },
    doctor as { id: string } | null,
    appointment.data as { date?: string } | null,
    items,
  );
  return printed ? 'printed' : 'blocked';
}

/**
 * Sends a WhatsApp message through the clinic's provider; when that does not go (an error,
 * switched off, no clinic), opens a click-to-chat link with the prepared text instead.
 * Answers true when the provider sent it.
 */
export async function sendOrOpenChat(
  rootClinicId: string | null,
  eventKey: string,
  digits: string,
  variables: NotificationVariables,
  chatText: string,
): Promise<boolean> {
  if (rootClinicId) {
    const result = await sendNotification(rootClinicId, eventKey, digits, variables);
    if (notificationWasSent(result)) return true;
  }
  window.open(whatsappChatUrl(digits, chatText), '_blank');
  return false;
}
