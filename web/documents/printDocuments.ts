import { createElement } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import { backendClient } from '../foundation/backend/backendClient';
import type { InvoiceItemRow, InvoiceRow } from '../billing/billingRecords';
import { parseMoney, readAmount, readMoney, toAmount } from '../billing/money';
import { PaperDocument } from './PaperDocument';
import { DEFAULT_GST_PERCENT } from './paperLayouts';
import type {
  ConsentDoc,
  DocumentKind,
  InvoiceDoc,
  InvoiceDocLine,
  PrescriptionDoc,
  PrintTemplate,
} from './paperTypes';
import { buildPrintDocument, printHtml } from './printFrame';
import { PRINT_STYLESHEET } from './printStylesheet';
import {
  loadPrintSettings,
  PRINT_SETTING_COLUMNS,
  printTemplateFromRow,
  readPrintSettingsRow,
} from './printSettings';

/** The fields of a `patients` row that an invoice prints. */
export interface PrintPatient {
  id: string;
  name?: string | null;
  phone?: string | null;
  age?: number | string | null;
  gender?: string | null;
}

/** The fields of a `doctors` row that printing reads. */
export interface PrintDoctor {
  id?: string;
  name?: string | null;
  user_id?: string | null;
  signature_url?: string | null;
}

/** The fields of an `appointments` row that printing reads. */
export interface PrintAppointment {
  date?: string | null;
}

export type PrintInvoiceRow = Pick<InvoiceRow, 'id'> & Partial<InvoiceRow>;
export type PrintItemRow = Partial<InvoiceItemRow>;

/**
 * The doctor's signature image: the doctor's own, else that of the staff login it belongs to;
 * null without one (a failed staff read counts as none).
 */
export async function resolveDoctorSignature(
  doctor: PrintDoctor | null | undefined,
): Promise<string | null> {
  if (!doctor) return null;
  if (doctor.signature_url) return doctor.signature_url;
  if (!doctor.user_id) return null;
  const { data, error } = await backendClient
    .from<{ signature_url: string | null }>('staff')
    .select('signature_url')
    .eq('user_id', doctor.user_id)
    .limit(1)
    .maybeSingle();
  if (error) console.error('Printing without the staff signature:', error.message);
  return data?.signature_url || null;
}

/** The status printed on an invoice. */
export function invoiceStatusLabel(
  invoice: Pick<InvoiceRow, 'status' | 'total_amount' | 'paid_amount'>,
): string {
  if (invoice.status === 'paid') return 'Paid';
  if (invoice.status === 'partial') return 'Partially Paid';
  if (invoice.status === 'draft') return 'Draft';
  const total = readAmount(invoice.total_amount);
  const paid = readAmount(invoice.paid_amount);
  if (total > 0 && paid >= total) return 'Paid';
  if (paid > 0) return 'Partially Paid';
  return 'Unpaid';
}

const PRINTED_DATE = new Intl.DateTimeFormat('en-GB', {
  day: '2-digit',
  month: 'short',
  year: 'numeric',
});

/** A calendar date (YYYY-MM-DD) as local midnight, built from its parts, never read as UTC. */
export function localCalendarDate(text: string | null | undefined): Date | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text ?? '');
  if (!match) return null;
  const date = new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
  return Number.isNaN(date.getTime()) ? null : date;
}

/** "05 Mar 2026": the printed form of a date; empty for one that does not read. */
export function printedDate(date: Date | null): string {
  return date && !Number.isNaN(date.getTime()) ? PRINTED_DATE.format(date) : '';
}

const shortId = (id: string | null | undefined) => (id ?? '').slice(0, 8).toUpperCase();
const rateOrNull = (value: unknown) => {
  const rate = parseMoney(value);
  return rate ? toAmount(rate) : null;
};

/**
 * The one line of an invoice stored without items, priced so that the printed grand total is
 * the stored total: the total without the tax at the rates the paper uses, plus the discount
 * the paper will take off again.
 */
function singleLine(invoice: PrintInvoiceRow, template: PrintTemplate): InvoiceDocLine {
  const rate = (own: unknown, clinic: number | null | undefined) =>
    readMoney(rateOrNull(own) ?? clinic ?? DEFAULT_GST_PERCENT);
  const factor = rate(invoice.cgst_percent, template.cgstPercent)
    .plus(rate(invoice.sgst_percent, template.sgstPercent))
    .div(100)
    .plus(1);
  const total = readMoney(invoice.total_amount);
  const beforeTax = factor.gt(0) ? total.div(factor) : total;
  return {
    description:
      invoice.treatment_description?.trim() || invoice.description?.trim() || 'Dental treatment',
    sacCode: null,
    toothNo: null,
    qty: 1,
    unitPrice: toAmount(beforeTax.plus(readMoney(invoice.discount))),
  };
}

/** The invoice as its paper shows it, from the stored rows. */
export function buildInvoiceDoc(
  invoice: PrintInvoiceRow,
  patient: PrintPatient,
  doctor: PrintDoctor | null | undefined,
  appointment: PrintAppointment | null | undefined,
  items: readonly PrintItemRow[] | null | undefined,
  template: PrintTemplate,
  doctorSignatureUrl: string | null,
): InvoiceDoc {
  const appointmentDate = appointment ? localCalendarDate(appointment.date) : null;
  const date = appointmentDate ?? (invoice.created_at ? new Date(invoice.created_at) : null);
  const ageSex = [patient.age, patient.gender]
    .filter((part) => part !== null && part !== undefined && part !== '')
    .join(' / ');
  const lines: InvoiceDocLine[] = items?.length
    ? items.map((item) => ({
        description: item.description ?? '',
        sacCode: item.sac_code ?? null,
        toothNo: item.tooth_no ?? null,
        qty: readAmount(item.qty),
        unitPrice: readAmount(item.unit_price),
      }))
    : [singleLine(invoice, template)];
  return {
    invoiceNumber: invoice.invoice_number || shortId(invoice.id),
    date: printedDate(date),
    status: invoiceStatusLabel({
      status: invoice.status ?? '',
      total_amount: invoice.total_amount ?? 0,
      paid_amount: invoice.paid_amount ?? 0,
    }),
    patientName: patient.name ?? '',
    patientId: shortId(patient.id),
    ageSex: ageSex || '—',
    contact: patient.phone || '—',
    items: lines,
    discount: readAmount(invoice.discount),
    cgstPercent: rateOrNull(invoice.cgst_percent),
    sgstPercent: rateOrNull(invoice.sgst_percent),
    doctorName: doctor?.name || null,
    doctorSignatureUrl,
  };
}

interface PaperToPrint {
  template: PrintTemplate;
  kind: DocumentKind;
  document?: PrescriptionDoc;
  invoiceDoc?: InvoiceDoc;
  consentDoc?: ConsentDoc;
}

/** A paper as a whole print page. */
export function renderPrintPage(title: string, paper: PaperToPrint): string {
  return buildPrintDocument(
    title,
    PRINT_STYLESHEET,
    renderToStaticMarkup(createElement(PaperDocument, paper)),
  );
}

const INVOICE_COLUMNS = PRINT_SETTING_COLUMNS.filter(
  (column) => column !== 'consent_text' && column !== 'prescription_layout',
);

const CONSENT_COLUMNS = PRINT_SETTING_COLUMNS.filter(
  (column) =>
    ![
      'terms_text',
      'consent_text',
      'gst_cgst_percent',
      'gst_sgst_percent',
      'invoice_layout',
      'prescription_layout',
      'show_discount',
    ].includes(column),
);

/**
 * Prints an invoice in the clinic's invoice layout. Reads the clinic's print settings and the
 * doctor's signature; answers as `printHtml` does. Without item rows it prints one line
 * priced to the stored total.
 */
export async function printInvoice(
  invoice: PrintInvoiceRow,
  patient: PrintPatient,
  doctor?: PrintDoctor | null,
  appointment?: PrintAppointment | null,
  items?: readonly PrintItemRow[] | null,
): Promise<boolean> {
  const [row, signature] = await Promise.all([
    readPrintSettingsRow(INVOICE_COLUMNS),
    resolveDoctorSignature(doctor),
  ]);
  const template = printTemplateFromRow(row ?? {}, INVOICE_COLUMNS);
  template.clinicName = template.clinicName || doctor?.name || '';
  const invoiceDoc = buildInvoiceDoc(
    invoice,
    patient,
    doctor,
    appointment,
    items,
    template,
    signature,
  );
  return printHtml(renderPrintPage('Invoice', { template, kind: 'Invoices', invoiceDoc }));
}

/** Prints a prescription in the clinic's prescription layout. */
export async function printPrescription(prescription: PrescriptionDoc): Promise<boolean> {
  const template = await loadPrintSettings();
  return printHtml(
    renderPrintPage('Prescription', { template, kind: 'Prescriptions', document: prescription }),
  );
}

/**
 * Prints a consent form on the clinic's letterhead: the caller's letterhead when given (no
 * settings are read then, as on the public signing page), else the clinic's settings.
 */
export async function printConsentForm(
  consent: ConsentDoc,
  letterhead?: Partial<PrintTemplate> | null,
): Promise<boolean> {
  const template: PrintTemplate = letterhead
    ? { accentColor: '', ...letterhead }
    : printTemplateFromRow((await readPrintSettingsRow(CONSENT_COLUMNS)) ?? {}, CONSENT_COLUMNS);
  return printHtml(
    renderPrintPage('Consent Form', { template, kind: 'Consent Forms', consentDoc: consent }),
  );
}
