/** The WhatsApp messages a patient's file sends, and the texts a chat opens with instead. */
import { amountOwed } from '../billing/amountOwed';
import { consentLinkUrl, newConsentLinkRow } from '../documents/consentLinks';
import type { BackendResult } from '../foundation/backend/types';
import { notificationWasSent } from '../foundation/notifications/sendNotification';
import { amount, numericDate } from './profileFormat';
import {
  medicineNames,
  rupees,
  type ProfileInvoice,
  type ProfilePrescription,
} from './profileRecords';

/** What the messages say of the clinic; each is empty when the clinic has not set it. */
export interface ClinicValues {
  clinicName: string;
  phone: string;
  reviewLink: string;
}

export const NO_CLINIC_VALUES: ClinicValues = { clinicName: '', phone: '', reviewLink: '' };

export interface Message {
  eventKey: string;
  variables: Record<string, string>;
  /** The chat text when the message cannot be sent; none for a review request. */
  fallback: string | null;
  sentToast: string;
  fallbackToast: string;
}

const clinicNameOf = (clinic: ClinicValues) => clinic.clinicName || 'us';

/** The date "invoice_sent" names: 05/03/2025. */
const INVOICE_DATE = new Intl.DateTimeFormat('en-GB', {
  day: '2-digit',
  month: '2-digit',
  year: 'numeric',
});

function invoiceDate(createdAt: string | null): string {
  const t = Date.parse(createdAt ?? '');
  return Number.isNaN(t) ? '' : INVOICE_DATE.format(t);
}

/** The chat that a staff member opens to type a message of their own. */
export function greeting(name: string): string {
  return `Hi ${name}, `;
}

export function consentMessage(
  name: string,
  templateName: string,
  link: string,
  clinic: ClinicValues,
): Message {
  return {
    eventKey: 'consent_form_notification',
    variables: { patient_name: name, clinic_name: clinicNameOf(clinic), consent_form_link: link },
    fallback: `Hi ${name}, please review and sign this form: ${templateName}\n${link}`,
    sentToast: 'Consent link sent via WhatsApp.',
    fallbackToast: 'Consent link created — opening WhatsApp to send it.',
  };
}

export function billMessage(name: string, invoice: ProfileInvoice, clinic: ClinicValues): Message {
  const balance = amountOwed(invoice);
  const owed = balance > 0 ? `, ${amount(balance)} due` : ' — paid in full';
  return {
    eventKey: 'invoice_sent',
    variables: {
      patient_name: name,
      clinic_name: clinicNameOf(clinic),
      date: invoiceDate(invoice.created_at),
    },
    fallback: `Hi ${name}, here's your bill ${invoice.invoice_number ?? ''}: ${amount(rupees(invoice.total_amount))} total${owed}.`,
    sentToast: 'Bill sent via WhatsApp.',
    fallbackToast: 'Opening WhatsApp to send the bill.',
  };
}

export function prescriptionMessage(
  name: string,
  prescription: ProfilePrescription,
  clinic: ClinicValues,
): Message {
  const medicines = medicineNames(prescription);
  return {
    eventKey: 'prescription_sent',
    variables: {
      patient_name: name,
      doctor_name: '',
      clinic_name: clinicNameOf(clinic),
      contact_number: clinic.phone || 'the clinic',
    },
    fallback: `Hi ${name}, your prescription from ${numericDate(prescription.created_at)}${medicines ? `: ${medicines}` : ''}.`,
    sentToast: 'Prescription sent via WhatsApp.',
    fallbackToast: 'Opening WhatsApp to send the prescription.',
  };
}

/** A reminder of one invoice: it names that invoice's own balance, not the patient's total. */
export function reminderMessage(
  name: string,
  invoice: ProfileInvoice,
  clinic: ClinicValues,
): Message {
  const due = amount(amountOwed(invoice));
  const number = invoice.invoice_number ?? '';
  return {
    eventKey: 'payment_reminder',
    variables: {
      patient_name: name,
      clinic_name: clinicNameOf(clinic),
      amount_due: due,
      invoice_number: number,
    },
    fallback: `Hi ${name}, a friendly reminder that ${due} is outstanding on invoice ${number}.`,
    sentToast: 'Reminder sent via WhatsApp.',
    fallbackToast: 'Opening WhatsApp to send the reminder.',
  };
}

export function reviewMessage(name: string, clinic: ClinicValues): Message {
  return {
    eventKey: 'google_review_request',
    variables: {
      patient_name: name,
      clinic_name: clinicNameOf(clinic),
      review_link: clinic.reviewLink,
    },
    fallback: null,
    sentToast: 'Review request sent.',
    fallbackToast: '',
  };
}

/** The chat text of the Billing tab's "Send invoice": the patient's whole balance. */
export function balanceText(name: string, totalDue: number): string {
  return `Hi ${name}, your outstanding balance is ${amount(totalDue)}.`;
}

/** Why a review request was not sent, from the backend's answer. */
export function reviewFailure(result: {
  data: unknown;
  error: { message: string } | null;
}): string | null {
  const data = (result.data && typeof result.data === 'object' ? result.data : {}) as Record<
    string,
    unknown
  >;
  if (result.error || data.error) {
    const reason =
      (typeof data.error === 'string' && data.error) ||
      result.error?.message ||
      'template not set up in MSG91 yet';
    return `Could not send: ${reason}`;
  }
  if (data.skipped) {
    return 'This is turned off in Notifications — enable "Google Review Request" first.';
  }
  return null;
}

export interface Delivery {
  clinicId: string | null;
  /** The patient's phone as stored. */
  phone: string;
  send(
    clinicId: string,
    eventKey: string,
    phone: string,
    variables: Record<string, string>,
  ): Promise<BackendResult<unknown>>;
  openChat(phone: string, text: string): void;
}

/**
 * Sends the message and answers the toast to show. A message that is not sent (no clinic, a
 * failed call, an error or a skip in the answer) opens the chat with its text instead.
 */
export async function deliverMessage(message: Message, delivery: Delivery): Promise<string> {
  const sent =
    delivery.clinicId !== null &&
    notificationWasSent(
      await delivery.send(delivery.clinicId, message.eventKey, delivery.phone, message.variables),
    );
  if (sent) return message.sentToast;
  if (message.fallback !== null) delivery.openChat(delivery.phone, message.fallback);
  return message.fallbackToast;
}

export interface ConsentSend {
  templateId: string;
  templateName: string;
  patientId: string;
  patientName: string;
  clinic: ClinicValues;
  origin: string;
  now: Date;
  insert(row: ReturnType<typeof newConsentLinkRow>): Promise<{ message: string } | null>;
}

/**
 * Stores a signing link for the patient at the current clinic and sends it. A link that cannot
 * be stored is reported and nothing is sent. Answers the toast and its type.
 */
export async function createAndSendConsentLink(
  request: ConsentSend,
  delivery: Delivery,
): Promise<{ toast: string; type: 'success' | 'error' }> {
  const row = newConsentLinkRow(
    request.templateId,
    request.patientId,
    delivery.clinicId,
    request.now,
  );
  const error = await request.insert(row);
  if (error) return { toast: `Could not create link: ${error.message}`, type: 'error' };
  const link = consentLinkUrl(request.origin, row.token);
  const message = consentMessage(request.patientName, request.templateName, link, request.clinic);
  return { toast: await deliverMessage(message, delivery), type: 'success' };
}
