/** The printed patient file: one plain HTML document of the patient's whole record. */
import { registrationInstant, type PatientRow } from './patientRecords';
import { amount, paddedDate } from './profileFormat';
import {
  billingTotals,
  medicineNames,
  type ProfileCasePaper,
  type ProfileInvoice,
  type ProfilePrescription,
} from './profileRecords';

const HTML_ESCAPES: Record<string, string> = {
  '&': '&amp;',
  '<': '&lt;',
  '>': '&gt;',
  '"': '&quot;',
  "'": '&#39;',
};

export function escapeHtml(value: unknown): string {
  return String(value ?? '').replace(/[&<>"']/g, (character) => HTML_ESCAPES[character]);
}

export const DEFAULT_ACCENT = '#0f8a73';

const HEX_COLOUR = /^#(?:[0-9a-f]{3}|[0-9a-f]{6})$/i;
const RGB_COLOUR = /^rgb\(\s*\d{1,3}\s*,\s*\d{1,3}\s*,\s*\d{1,3}\s*\)$/i;

/**
 * The accent the file is printed in. The value comes from the page's style and is written into
 * the document's style sheet, so only a plain colour passes; anything else prints the default.
 */
export function safeAccent(value: string | null | undefined): string {
  const colour = (value ?? '').trim();
  return HEX_COLOUR.test(colour) || RGB_COLOUR.test(colour) ? colour : DEFAULT_ACCENT;
}

export interface FileClinic {
  clinicName: string;
  address: string;
  phone: string;
}

export interface PatientFileInput {
  patient: PatientRow;
  /** The shown patient number without "#". */
  patientNumber: string;
  clinic: FileClinic;
  casePapers: readonly ProfileCasePaper[];
  prescriptions: readonly ProfilePrescription[];
  invoices: readonly ProfileInvoice[];
  accent: string | null | undefined;
  today: Date;
}

const INK = '#171C1A';
const OWED = '#ea580c';

function ageAndGender(patient: PatientRow): string {
  const parts: string[] = [];
  if (typeof patient.age === 'number' && patient.age !== 0) parts.push(String(patient.age));
  if (patient.gender) parts.push(patient.gender);
  return parts.length ? parts.join(' / ') : '—';
}

function table(headings: readonly string[], rows: readonly string[][], empty: string): string {
  const head = headings.map((heading) => `<th>${escapeHtml(heading)}</th>`).join('');
  const body = rows.length
    ? rows
        .map((cells) => `<tr>${cells.map((cell) => `<td>${escapeHtml(cell)}</td>`).join('')}</tr>`)
        .join('')
    : `<tr><td colspan="${headings.length}" class="empty">${escapeHtml(empty)}</td></tr>`;
  return `<table><thead><tr>${head}</tr></thead><tbody>${body}</tbody></table>`;
}

export function patientFileHtml(input: PatientFileInput): string {
  const { patient, clinic } = input;
  const accent = safeAccent(input.accent);
  const clinicName = clinic.clinicName || 'Veltrano';
  const details: [string, string][] = [
    ['Name', patient.name],
    ['Patient ID', input.patientNumber],
    ['Age / Gender', ageAndGender(patient)],
    ['Phone', patient.phone ?? ''],
    ['Village / City', patient.address || 'Unknown'],
    ['Registered on', paddedDate(registrationInstant(patient))],
    ['Referred by', patient.referred_by || 'Direct'],
  ];
  const visits = [...input.casePapers]
    .sort((a, b) => (b.visit_number ?? 0) - (a.visit_number ?? 0))
    .map((paper) => [
      String(paper.visit_number ?? ''),
      paddedDate(paper.created_at),
      (paper.chief_complaints ?? []).filter(Boolean).join(', ') || '—',
      '—',
      paper.doctor_name || 'Not assigned',
    ]);
  const prescriptions = input.prescriptions.map((prescription) => [
    paddedDate(prescription.created_at),
    medicineNames(prescription) || '—',
  ]);
  const totals = billingTotals(input.invoices);
  const header = [
    `<h1>${escapeHtml(clinicName.toUpperCase())}</h1>`,
    clinic.address ? `<p>${escapeHtml(clinic.address)}</p>` : '',
    clinic.phone ? `<p>${escapeHtml(clinic.phone)}</p>` : '',
  ].join('');
  return `<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Patient File - ${escapeHtml(patient.name)}</title>
<style>
body { font-family: Arial, Helvetica, sans-serif; color: ${INK}; margin: 32px; font-size: 13px; }
h1, h2, .title { color: ${accent}; }
h1 { margin: 0 0 4px; font-size: 22px; }
h2 { font-size: 15px; margin: 24px 0 8px; border-bottom: 1px solid #e5e7eb; padding-bottom: 4px; }
header { display: flex; justify-content: space-between; gap: 16px; }
header p { margin: 2px 0; }
.right { text-align: right; }
.title { font-size: 18px; font-weight: bold; margin: 0; }
dl { display: grid; grid-template-columns: 160px 1fr; gap: 4px 12px; margin: 0; }
dt { color: #6b7280; }
dd { margin: 0; }
table { width: 100%; border-collapse: collapse; }
th, td { text-align: left; padding: 6px 8px; border-bottom: 1px solid #e5e7eb; vertical-align: top; }
th { font-size: 12px; color: #6b7280; }
.empty { color: #6b7280; }
footer { margin-top: 32px; font-size: 11px; color: #6b7280; display: flex; justify-content: space-between; }
</style></head><body>
<header><div>${header}</div><div class="right"><p class="title">Patient File</p><p>Printed ${escapeHtml(paddedDate(input.today.toISOString()))}</p></div></header>
<h2>Patient</h2>
<dl>${details.map(([label, value]) => `<dt>${escapeHtml(label)}</dt><dd>${escapeHtml(value)}</dd>`).join('')}</dl>
<h2>Visit History</h2>
${table(['Visit', 'Date', 'Complaint', 'Diagnosis', 'Dentist'], visits, 'No visits on file.')}
<h2>Prescriptions</h2>
${table(['Date', 'Medicines'], prescriptions, 'No prescriptions on file.')}
<h2>Billing Summary</h2>
<dl><dt>Billed</dt><dd>${escapeHtml(amount(totals.billed))}</dd><dt>Paid</dt><dd>${escapeHtml(amount(totals.paid))}</dd><dt>Outstanding</dt><dd style="color: ${totals.due > 0 ? OWED : INK}">${escapeHtml(amount(totals.due))}</dd></dl>
<footer><span>${escapeHtml(clinicName)}</span><span>This is a computer generated record.</span></footer>
</body></html>`;
}
