import {
  buildCsv,
  downloadTextFile,
  parseCsvRows,
  unguardFormulaCell,
  type CsvCell,
} from '../foundation/csv/csvText';
import { formGender, isCalendarDate } from './patientForm';
import { shownPatientNumber, type PatientRow } from './patientRecords';

/** Offers the rows (header first) as a CSV download: every cell quoted, formula-safe. */
export function downloadCsv(fileName: string, rows: readonly (readonly CsvCell[])[]): void {
  downloadTextFile(fileName, buildCsv(rows));
}

/** The records of CSV text, each cell trimmed; blank lines dropped. */
export function parseCsv(text: string): string[][] {
  return parseCsvRows(text).map((row) => row.map((cell) => cell.trim()));
}

export const PATIENT_EXPORT_HEADERS = [
  'Patient ID',
  'Name',
  'Gender',
  'Age',
  'Phone Number',
  'Treatment',
  'Registered Date',
] as const;

export const PATIENT_TEMPLATE_HEADERS = [
  'Name',
  'Gender',
  'Age',
  'Phone Number',
  'Treatment',
  'Registered Date',
] as const;

export const PATIENT_TEMPLATE_FILE = 'patients_import_template.csv';

export function exportFileName(now: Date): string {
  return `patients_export_${now.toISOString().slice(0, 10)}.csv`;
}

/** The UTC calendar day of an instant, or empty when there is none or it is unreadable. */
function utcDay(instant: string | null | undefined): string {
  const t = instant ? Date.parse(instant) : Number.NaN;
  return Number.isNaN(t) ? '' : new Date(t).toISOString().slice(0, 10);
}

/**
 * Export rows of patients listed from place `startIndex` + 1 on, newest first: the header first
 * when they begin the whole list.
 */
export function patientExportRows(patients: readonly PatientRow[], startIndex = 0): CsvCell[][] {
  const rows: CsvCell[][] = startIndex === 0 ? [[...PATIENT_EXPORT_HEADERS]] : [];
  patients.forEach((patient, index) => {
    rows.push([
      shownPatientNumber(startIndex + index + 1),
      patient.name,
      patient.gender ?? '',
      patient.age ?? '',
      patient.phone ?? '',
      patient.treatment ?? '',
      utcDay(patient.registered_at) || utcDay(patient.created_at),
    ]);
  });
  return rows;
}

export function patientTemplateRows(): CsvCell[][] {
  return [
    [...PATIENT_TEMPLATE_HEADERS],
    ['Rahul Sharma', 'male', '32', '9876543210', 'Cleaning', ''],
  ];
}

export interface ImportColumns {
  name: number;
  phone: number;
  gender: number;
  age: number;
  treatment: number;
  registered: number;
}

/** Where each known column stands in the header row; -1 for a missing one. */
export function findImportColumns(header: readonly string[]): ImportColumns {
  const lower = header.map((cell) => cell.toLowerCase());
  return {
    name: lower.indexOf('name'),
    gender: lower.indexOf('gender'),
    age: lower.indexOf('age'),
    treatment: lower.indexOf('treatment'),
    phone: lower.findIndex((cell) => cell.includes('phone')),
    registered: lower.findIndex((cell) => cell.includes('registered')),
  };
}

export interface PreviewRow {
  name: string;
  /** The cell's digits only. */
  phone: string;
  gender: string;
  age: string;
  treatment: string;
  registered_at: string;
  valid: boolean;
}

/**
 * A Registered cell as the instant it is stored as (the day's start in UTC): YYYY-MM-DD,
 * DD/MM/YYYY or DD-MM-YYYY (how a spreadsheet set to India saves dates), real days only.
 * Empty gives null; anything else is no date.
 */
export function readRegisteredCell(cell: string): string | null | 'invalid' {
  const text = cell.trim();
  if (!text) return null;
  const dayFirst = /^(\d{1,2})[/-](\d{1,2})[/-](\d{4})$/.exec(text);
  const key = dayFirst
    ? `${dayFirst[3]}-${dayFirst[2].padStart(2, '0')}-${dayFirst[1].padStart(2, '0')}`
    : text;
  return isCalendarDate(key) ? `${key}T00:00:00.000Z` : 'invalid';
}

export const NO_ROWS_MESSAGE = 'No patient rows found in this file.';
export const MISSING_COLUMNS_MESSAGE =
  'CSV must include "Name" and "Phone Number" columns. Download the template to see the expected headers.';

/**
 * The preview of an import file. Each cell first loses the "'" the export puts before
 * formula-like text, so an export reads back as it was written.
 */
export function previewImportText(
  text: string,
): { rows: PreviewRow[]; error: null } | { rows: null; error: string } {
  const records = parseCsv(text).map((row) => row.map(unguardFormulaCell));
  if (records.length < 2) return { rows: null, error: NO_ROWS_MESSAGE };
  const columns = findImportColumns(records[0]);
  if (columns.name < 0 || columns.phone < 0) return { rows: null, error: MISSING_COLUMNS_MESSAGE };
  const cell = (row: string[], index: number) => (index < 0 ? '' : (row[index] ?? ''));
  const rows = records.slice(1).map((row): PreviewRow => {
    const name = cell(row, columns.name);
    const phone = cell(row, columns.phone).replace(/\D/g, '');
    const registered = cell(row, columns.registered);
    return {
      name,
      phone,
      gender: cell(row, columns.gender),
      age: cell(row, columns.age),
      treatment: cell(row, columns.treatment),
      registered_at: registered,
      valid: Boolean(name) && phone.length === 10 && readRegisteredCell(registered) !== 'invalid',
    };
  });
  return { rows, error: null };
}

/** An imported age: the cell read as a whole number; empty, unreadable or 0 gives none. */
export function importAge(cell: string): number | null {
  const age = Number.parseInt(cell.trim(), 10);
  return Number.isNaN(age) || age === 0 ? null : age;
}

/** The `patients` row a valid preview row inserts. */
export function previewRowToPatient(
  row: PreviewRow,
  rootClinicId: string,
): Record<string, unknown> {
  const registered = readRegisteredCell(row.registered_at);
  return {
    name: row.name,
    phone: row.phone,
    age: importAge(row.age),
    gender: row.gender ? formGender(row.gender) : null,
    treatment: row.treatment || null,
    registered_at: registered === 'invalid' ? null : registered,
    clinic_id: rootClinicId,
  };
}

/** A row of the typed-in table. */
export interface ManualImportRow {
  /** Tells rows apart on screen only. */
  id: string;
  name: string;
  phone: string;
  gender: string;
  age: string;
  treatment: string;
  registeredAt: string;
}

export function blankImportRow(): ManualImportRow {
  return {
    id: Math.random().toString(36).slice(2, 10),
    name: '',
    phone: '',
    gender: '',
    age: '',
    treatment: '',
    registeredAt: '',
  };
}

export function isManualRowReady(row: ManualImportRow): boolean {
  return Boolean(row.name.trim()) && /^\d{10}$/.test(row.phone);
}

export function manualRowToPatient(
  row: ManualImportRow,
  rootClinicId: string,
): Record<string, unknown> {
  return {
    name: row.name.trim(),
    phone: row.phone,
    age: importAge(row.age),
    gender: row.gender || null,
    treatment: row.treatment || null,
    registered_at: isCalendarDate(row.registeredAt) ? `${row.registeredAt}T00:00:00.000Z` : null,
    clinic_id: rootClinicId,
  };
}

/** The toast at the end of an import. */
export function importSummary(succeeded: number, failed: number): string {
  return failed > 0
    ? `Imported ${succeeded} patients, ${failed} failed.`
    : `Imported ${succeeded} patients successfully.`;
}
