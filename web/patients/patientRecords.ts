/** The rows the patients pages read, and what the pages work out from them. */

export interface PatientRow {
  id: string;
  clinic_id?: string | null;
  name: string;
  phone: string | null;
  age: number | null;
  gender: string | null;
  date_of_birth: string | null;
  address: string | null;
  treatment: string | null;
  blood_group: string | null;
  allergies: string | null;
  referred_by: string | null;
  medical_history?: string | null;
  notes?: string | null;
  registered_at: string | null;
  created_at: string | null;
  [column: string]: unknown;
}

export interface AppointmentRow {
  id: string;
  patient_id: string | null;
  date: string | null;
  time: string | null;
  status?: string | null;
  [column: string]: unknown;
}

/** When a patient registered: the chosen registration day, else when the row was made. */
export function registrationInstant(patient: PatientRow): string | null {
  return patient.registered_at || patient.created_at || null;
}

/**
 * The number a patient is shown under: "1000" followed by their place, joined as text
 * (the tenth patient is 100010). A patient without a place shows the first number.
 */
export function shownPatientNumber(place: number | undefined): string {
  return `1000${place ?? 1}`;
}

export interface SearchEntry {
  patient: PatientRow;
  lowerName: string;
  phone: string;
}

/** The lower-cased names, made once per load so a keystroke only compares. */
export function buildSearchIndex(patients: readonly PatientRow[]): SearchEntry[] {
  return patients.map((patient) => ({
    patient,
    lowerName: (patient.name ?? '').toLowerCase(),
    phone: patient.phone ?? '',
  }));
}

/**
 * Name contains the text ignoring letter case, or phone contains it as typed. `lowerText`
 * is the text lower-cased, passed in so a pass over the list lower-cases it once.
 */
export function matchesSearch(
  entry: SearchEntry,
  text: string,
  lowerText = text.toLowerCase(),
): boolean {
  if (!text) return true;
  return entry.lowerName.includes(lowerText) || entry.phone.includes(text);
}

/** The local calendar date of `when` as YYYY-MM-DD. */
export function localDateKey(when: Date): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${when.getFullYear()}-${pad(when.getMonth() + 1)}-${pad(when.getDate())}`;
}

/** "male" as "Male". */
export function capitalise(text: string): string {
  return text ? text.charAt(0).toUpperCase() + text.slice(1) : text;
}
