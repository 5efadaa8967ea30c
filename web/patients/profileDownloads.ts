/** The Documents tab's downloads: each record printed through the clinic's paper layouts. */
import { printConsentForm, printInvoice, printPrescription } from '../documents/printDocuments';
import type { PatientRow } from './patientRecords';
import { consentDoc, prescriptionDoc, type PatientConsentLink } from './profileFiles';
import { readInvoiceForPrint } from './profileFileData';
import type { ProfilePrescription } from './profileRecords';

/** Each download answers the message to show when it could not start, else null. */
export async function downloadPrescription(
  patient: PatientRow,
  prescription: ProfilePrescription,
  print = printPrescription,
): Promise<string | null> {
  const printed = await print(prescriptionDoc(patient, prescription));
  return printed ? null : 'Could not open the prescription for download.';
}

export async function downloadInvoice(
  patient: PatientRow,
  invoiceId: string,
  print = printInvoice,
): Promise<string | null> {
  const found = await readInvoiceForPrint(invoiceId);
  if (!found) return 'Could not load this invoice.';
  if ('failed' in found) return `Could not load this invoice: ${found.failed}`;
  const printed = await print(
    found.invoice as Parameters<typeof printInvoice>[0],
    patient,
    found.doctor,
    found.appointment,
    found.items,
  );
  return printed ? null : 'Could not open the invoice for download.';
}

export async function downloadConsentForm(
  patient: PatientRow,
  link: PatientConsentLink,
  print = printConsentForm,
): Promise<string | null> {
  const doc = consentDoc(patient, link);
  if (!doc) return null;
  return (await print(doc)) ? null : 'Could not open the consent form for download.';
}
