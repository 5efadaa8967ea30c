/** The prescription editor's rows and choices, and the paper and message made from them. */
import type { PrescriptionDoc, PrescriptionMedicine } from '../documents/paperTypes';
import { printedDate } from '../documents/printDocuments';
import { formatNextVisit } from './nextVisit';

/** One medicine as the editor holds it; `timing` is stored as `instructions`. */
export interface MedicineRow {
  medicine: string;
  dose: string;
  duration: string;
  timing: string;
}

/** One medicine as a `prescriptions` row stores it. */
export interface PrescribedMedicine {
  medicine: string;
  dose: string;
  duration: string;
  instructions: string;
}

/** A stored prescription as the dialog opens it. */
export interface StoredPrescription {
  id: string;
  chief_complaint?: string | null;
  diagnosis?: string | null;
  follow_up_date?: string | null;
  general_instructions?: string | null;
  medications?: readonly Partial<PrescribedMedicine>[] | null;
  created_at?: string | null;
  doctor_id?: string | null;
}

/** The patient a prescription is written for. */
export interface PrescriptionPatient {
  id: string;
  name: string;
  age?: number | string | null;
  phone?: string | null;
  patient_code?: string | null;
}

/** A `medication_pricing` entry as the editor offers it. */
export interface CatalogueMedicine {
  id: string;
  name: string;
  category?: string | null;
  dosage?: string | null;
  duration?: string | null;
  notes?: string | null;
}

export const DOSE_OPTIONS = [
  '1-0-0',
  '0-1-0',
  '0-0-1',
  '1-0-1',
  '1-1-0',
  '0-1-1',
  '1-1-1',
  '2-0-2',
  'SOS',
] as const;

export const DURATION_OPTIONS = [
  '3 days',
  '5 days',
  '7 days',
  '10 days',
  '14 days',
  '1 month',
  'Ongoing',
] as const;

export const TIMING_OPTIONS = [
  'Before Food',
  'After Food',
  'Empty Stomach',
  'With Food',
  'Anytime',
] as const;

const NOT_SPECIFIED = 'Not specified';
const SUGGESTION_COUNT = 6;

export function blankMedicineRow(): MedicineRow {
  return { medicine: '', dose: '1-0-1', duration: '5 days', timing: 'After Food' };
}

/** The fixed choices followed by the catalogue's own non-blank values, trimmed, once each. */
function withCatalogue(
  fixed: readonly string[],
  catalogue: readonly CatalogueMedicine[],
  field: 'dosage' | 'duration',
): string[] {
  const choices = [...fixed];
  for (const entry of catalogue) {
    const value = entry[field]?.trim();
    if (value && !choices.includes(value)) choices.push(value);
  }
  return choices;
}

export function doseChoices(catalogue: readonly CatalogueMedicine[]): string[] {
  return withCatalogue(DOSE_OPTIONS, catalogue, 'dosage');
}

export function durationChoices(catalogue: readonly CatalogueMedicine[]): string[] {
  return withCatalogue(DURATION_OPTIONS, catalogue, 'duration');
}

/** The rows of a stored prescription; one blank row when it has none. */
export function rowsOfPrescription(prescription: StoredPrescription): MedicineRow[] {
  const rows = (prescription.medications ?? []).map((item) => ({
    medicine: item.medicine ?? '',
    dose: item.dose ?? '',
    duration: item.duration ?? '',
    timing: item.instructions ?? '',
  }));
  return rows.length > 0 ? rows : [blankMedicineRow()];
}

export function namedRows(rows: readonly MedicineRow[]): MedicineRow[] {
  return rows.filter((row) => row.medicine.trim() !== '');
}

export function prescribedMedicines(rows: readonly MedicineRow[]): PrescribedMedicine[] {
  return namedRows(rows).map((row) => ({
    medicine: row.medicine,
    dose: row.dose,
    duration: row.duration,
    instructions: row.timing,
  }));
}

/** The first catalogue entries whose name holds the typed text, ignoring case. */
export function medicineSuggestions(
  catalogue: readonly CatalogueMedicine[],
  text: string,
): CatalogueMedicine[] {
  const wanted = text.trim().toLowerCase();
  if (!wanted) return [];
  return catalogue
    .filter((entry) => entry.name.toLowerCase().includes(text.toLowerCase()))
    .slice(0, SUGGESTION_COUNT);
}

/**
 * A catalogue pick: the row takes the entry's name and its dosage and duration where these
 * are not blank; the entry's notes join the general instructions once, on a line of their own.
 */
export function pickCatalogueEntry(
  row: MedicineRow,
  entry: CatalogueMedicine,
  instructions: string,
): { row: MedicineRow; instructions: string } {
  const dose = entry.dosage?.trim();
  const duration = entry.duration?.trim();
  const picked: MedicineRow = {
    ...row,
    medicine: entry.name,
    dose: dose || row.dose,
    duration: duration || row.duration,
  };
  const notes = entry.notes?.trim();
  if (!notes) return { row: picked, instructions };
  const line = `${entry.name}: ${notes}`;
  if (instructions.includes(line)) return { row: picked, instructions };
  return { row: picked, instructions: instructions ? `${instructions}\n${line}` : line };
}

export interface PrescriptionDocInput {
  patient: PrescriptionPatient;
  initialRow: StoredPrescription | null;
  defaultChiefComplaint?: string;
  nextVisit?: string | null;
  rows: readonly MedicineRow[];
  generalInstructions: string;
  doctorName: string | null;
  doctorSignatureUrl: string | null;
  today: Date;
}

/** The prescription's paper, rebuilt from the dialog's state. */
export function buildPrescriptionDoc(input: PrescriptionDocInput): PrescriptionDoc {
  const { patient, initialRow } = input;
  const created = initialRow?.created_at ? new Date(initialRow.created_at) : input.today;
  const medicines: PrescriptionMedicine[] = prescribedMedicines(input.rows);
  return {
    patientName: patient.name,
    patientId: patient.patient_code || patient.id.slice(0, 8),
    ageSex: `${patient.age ?? '—'}y`,
    date: printedDate(created),
    contact: patient.phone ?? '',
    chiefComplaint: initialRow?.chief_complaint || input.defaultChiefComplaint || '',
    diagnosis: initialRow?.diagnosis || '',
    nextAppointment: nextAppointmentOf(initialRow, input.nextVisit),
    generalInstructions: input.generalInstructions,
    medicines,
    doctorName: input.doctorName,
    doctorSignatureUrl: input.doctorSignatureUrl,
  };
}

function nextAppointmentOf(
  initialRow: StoredPrescription | null,
  nextVisit: string | null | undefined,
): string {
  if (initialRow?.follow_up_date) return initialRow.follow_up_date;
  if (nextVisit && nextVisit !== NOT_SPECIFIED) return formatNextVisit(nextVisit);
  return '';
}

/** The text of the click-to-chat link that stands in for a send that did not go out. */
export function prescriptionChatText(doc: PrescriptionDoc): string {
  const names = doc.medicines.map((medicine) => medicine.medicine).join(', ');
  const next = doc.nextAppointment ? ` Next visit: ${doc.nextAppointment}.` : '';
  return `Hi ${doc.patientName}, here is your prescription: ${names || 'your prescription'}.${next}`;
}

/** The chief complaint a write stores: the given text, or null when it is blank. */
export function chiefComplaintOrNull(text: string | undefined): string | null {
  return text && text.trim() ? text : null;
}

/** Today's local calendar date (YYYY-MM-DD) and local time (HH:MM). */
export function localDateAndTime(now: Date): { date: string; time: string } {
  const two = (value: number) => String(value).padStart(2, '0');
  return {
    date: `${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}`,
    time: `${two(now.getHours())}:${two(now.getMinutes())}`,
  };
}
