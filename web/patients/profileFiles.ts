/** The Imaging and Documents tabs' lists, worked out from the patient's rows. */
import type { ConsentDoc, PrescriptionDoc } from '../documents/paperTypes';
import type { PatientRow } from './patientRecords';
import { amount, paddedDate } from './profileFormat';
import {
  medicineNames,
  rupees,
  type Medication,
  type ProfileInvoice,
  type ProfilePrescription,
} from './profileRecords';

export const IMAGING_CATEGORIES = ['IOPA', 'OPG', 'Bitewing', 'CBCT', 'Photo', 'Scan'] as const;
export type ImagingCategory = (typeof IMAGING_CATEGORIES)[number];

export const DOCUMENT_FOLDERS = [
  'Consent Forms',
  'Prescriptions',
  'Reports',
  'Invoices',
  'Patient Forms',
  'Uploads',
] as const;
export type DocumentFolder = (typeof DOCUMENT_FOLDERS)[number];

export interface ImagingRow {
  id: string;
  file_url?: string | null;
  file_name?: string | null;
  file_type?: string | null;
  label?: string | null;
  category?: string | null;
  created_at?: string | null;
  [column: string]: unknown;
}

export interface DocumentRow {
  id: string;
  file_url?: string | null;
  file_name?: string | null;
  file_type?: string | null;
  label?: string | null;
  created_at?: string | null;
  [column: string]: unknown;
}

export interface PatientConsentLink {
  id: string;
  token: string;
  status: string | null;
  signed_at?: string | null;
  created_at?: string | null;
  signature_data_url?: string | null;
  /** The server's copy of the form as it was signed. */
  signed_template_name?: string | null;
  signed_content?: string | null;
  consent_templates?: { name?: string | null; content?: string | null } | null;
  [column: string]: unknown;
}

export interface Chip<K extends string> {
  key: K;
  label: string;
}

/** "All" and one chip per category, each with how many of the items fall under it. */
function chips<K extends string>(
  allLabel: string,
  categories: readonly K[],
  categoryOf: readonly (string | null | undefined)[],
): Chip<'all' | K>[] {
  return [
    { key: 'all', label: `${allLabel} (${categoryOf.length})` },
    ...categories.map((category) => ({
      key: category,
      label: `${category} (${categoryOf.filter((c) => c === category).length})`,
    })),
  ];
}

export type ImagingFilter = 'all' | ImagingCategory;
export type DocumentsFilter = 'all' | DocumentFolder;

export function imagingChips(rows: readonly ImagingRow[]): Chip<ImagingFilter>[] {
  return chips(
    'All Images',
    IMAGING_CATEGORIES,
    rows.map((row) => row.category),
  );
}

/** Rows under the chip: a category chip keeps only rows of exactly that category. */
export function filterImaging(rows: readonly ImagingRow[], filter: ImagingFilter): ImagingRow[] {
  return filter === 'all' ? [...rows] : rows.filter((row) => row.category === filter);
}

export type DocumentDownload =
  | { kind: 'prescription'; prescription: ProfilePrescription }
  | { kind: 'invoice'; invoiceId: string }
  | { kind: 'consent'; link: PatientConsentLink };

export type DocumentRemoval =
  { kind: 'document'; id: string } | { kind: 'invoice'; invoice: ProfileInvoice };

export interface DocumentEntry {
  key: string;
  category: DocumentFolder;
  title: string;
  line: string;
  time: string | null;
  /** Opens in a new browser tab. */
  href?: string;
  /** Opens the invoice editor on this invoice. */
  invoiceId?: string;
  download?: DocumentDownload;
  remove?: DocumentRemoval;
}

function fileKind(fileType: string | null | undefined): string {
  if (!fileType) return 'FILE';
  return fileType.slice(fileType.lastIndexOf('/') + 1).toUpperCase();
}

function consentStatusText(status: string | null): string {
  if (status === 'signed') return 'Signed';
  if (status === 'expired') return 'Expired';
  return 'Sent — awaiting signature';
}

/** The form's name and text as signed (the server's copy), else as the template reads now. */
export function consentForm(link: PatientConsentLink): { name: string; content: string } | null {
  if (link.signed_content != null) {
    return {
      name: link.signed_template_name || link.consent_templates?.name || '',
      content: link.signed_content,
    };
  }
  const template = link.consent_templates;
  if (!template) return null;
  return { name: template.name ?? '', content: template.content ?? '' };
}

export interface DocumentSources {
  documents: readonly DocumentRow[];
  prescriptions: readonly ProfilePrescription[];
  invoices: readonly ProfileInvoice[];
  consentLinks: readonly PatientConsentLink[];
}

const timeOf = (entry: DocumentEntry) => Date.parse(entry.time ?? '') || 0;

/** Everything on the Documents tab, newest first across the four sources. */
export function documentEntries(sources: DocumentSources): DocumentEntry[] {
  const entries: DocumentEntry[] = [];
  for (const row of sources.documents) {
    entries.push({
      key: `document-${row.id}`,
      category: 'Uploads',
      title: row.label || row.file_name || '',
      line: fileKind(row.file_type),
      time: row.created_at ?? null,
      href: row.file_url ?? undefined,
      remove: { kind: 'document', id: row.id },
    });
  }
  for (const prescription of sources.prescriptions) {
    entries.push({
      key: `prescription-${prescription.id}`,
      category: 'Prescriptions',
      title: 'Prescription',
      line: medicineNames(prescription) || 'No medications listed',
      time: prescription.created_at,
      download: { kind: 'prescription', prescription },
    });
  }
  for (const invoice of sources.invoices) {
    entries.push({
      key: `invoice-${invoice.id}`,
      category: 'Invoices',
      title: invoice.invoice_number ?? '',
      line: amount(rupees(invoice.total_amount)),
      time: invoice.created_at,
      invoiceId: invoice.id,
      download: { kind: 'invoice', invoiceId: invoice.id },
      remove: { kind: 'invoice', invoice },
    });
  }
  for (const link of sources.consentLinks) {
    const signed = link.status === 'signed';
    entries.push({
      key: `consent-${link.id}`,
      category: 'Consent Forms',
      title:
        (signed ? link.signed_template_name : null) ||
        link.consent_templates?.name ||
        'Consent form',
      line: consentStatusText(link.status),
      time: link.signed_at || link.created_at || null,
      href: `/consent/${link.token}`,
      download: signed && consentForm(link) ? { kind: 'consent', link } : undefined,
    });
  }
  return entries.sort((a, b) => timeOf(b) - timeOf(a));
}

export function documentChips(entries: readonly DocumentEntry[]): Chip<DocumentsFilter>[] {
  return chips(
    'All Documents',
    DOCUMENT_FOLDERS,
    entries.map((entry) => entry.category),
  );
}

export function filterDocuments(
  entries: readonly DocumentEntry[],
  filter: DocumentsFilter,
): DocumentEntry[] {
  return filter === 'all' ? [...entries] : entries.filter((entry) => entry.category === filter);
}

const text = (value: unknown) => (typeof value === 'string' ? value : '');

/** The printed prescription of a stored one; no doctor is named, the clinic signs. */
export function prescriptionDoc(
  patient: PatientRow,
  prescription: ProfilePrescription,
): PrescriptionDoc {
  const age = typeof patient.age === 'number' ? String(patient.age) : '—';
  return {
    patientName: patient.name,
    patientId: patient.id.slice(0, 8),
    ageSex: `${age}y`,
    date: paddedDate(prescription.created_at),
    contact: patient.phone ?? '',
    chiefComplaint: text(prescription.chief_complaint),
    diagnosis: text(prescription.diagnosis),
    nextAppointment: text(prescription.follow_up_date),
    generalInstructions: text(prescription.general_instructions),
    medicines: (prescription.medications ?? []).map((medication: Medication) => ({
      medicine: text(medication?.medicine),
      dose: text(medication?.dose),
      duration: text(medication?.duration),
      instructions: text(medication?.instructions),
    })),
  };
}

const SIGNED_AT = new Intl.DateTimeFormat('en-GB', {
  day: '2-digit',
  month: 'short',
  year: 'numeric',
  hour: '2-digit',
  minute: '2-digit',
});

/** The printed consent form of a link, as it was signed; null when no form text is known. */
export function consentDoc(patient: PatientRow, link: PatientConsentLink): ConsentDoc | null {
  const form = consentForm(link);
  if (!form) return null;
  const signedAt = Date.parse(link.signed_at ?? '');
  return {
    patientName: patient.name,
    patientId: patient.id.slice(0, 8),
    date: Number.isNaN(signedAt) ? paddedDate(link.created_at) : SIGNED_AT.format(signedAt),
    documentName: form.name,
    bodyHtml: form.content,
    signatureDataUrl: link.signature_data_url ?? null,
  };
}
