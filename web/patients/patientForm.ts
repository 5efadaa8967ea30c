import { localDateKey, type PatientRow } from './patientRecords';

/** The registration form's values. */
export interface PatientForm {
  name: string;
  /** Digits only, at most 10. */
  phone: string;
  /** As typed, at most 3 characters. */
  age: string;
  useDob: boolean;
  /** YYYY-MM-DD or empty. */
  dob: string;
  gender: string;
  address: string;
  /** YYYY-MM-DD or empty. */
  registeredDate: string;
  treatment: string;
  referredBy: string;
  bloodGroup: string;
  allergies: string;
  medicalHistory: string;
  notes: string;
}

/** The genders the form offers, as it stores them. */
export const PATIENT_GENDERS: readonly { value: string; label: string }[] = [
  { value: 'male', label: 'Male' },
  { value: 'female', label: 'Female' },
  { value: 'other', label: 'Other' },
];

/** A stored or imported gender as the form stores it ("Male " reads as "male"); other text stays. */
export function formGender(text: string): string {
  const wanted = text.trim().toLowerCase();
  return PATIENT_GENDERS.find((gender) => gender.value === wanted)?.value ?? text;
}

export function blankPatientForm(now: Date): PatientForm {
  return {
    name: '',
    phone: '',
    age: '',
    useDob: false,
    dob: '',
    gender: '',
    address: '',
    registeredDate: localDateKey(now),
    treatment: '',
    referredBy: '',
    bloodGroup: '',
    allergies: '',
    medicalHistory: '',
    notes: '',
  };
}

/** The form filled from a stored patient, for editing. */
export function formFromPatient(patient: PatientRow, now: Date): PatientForm {
  const text = (value: unknown) => (typeof value === 'string' ? value : '');
  return {
    name: text(patient.name),
    phone: text(patient.phone),
    age: typeof patient.age === 'number' ? String(patient.age) : '',
    useDob: Boolean(patient.date_of_birth),
    dob: text(patient.date_of_birth),
    gender: formGender(text(patient.gender)),
    address: text(patient.address),
    registeredDate: (patient.registered_at || patient.created_at || localDateKey(now)).slice(0, 10),
    treatment: text(patient.treatment),
    referredBy: text(patient.referred_by),
    bloodGroup: text(patient.blood_group),
    allergies: text(patient.allergies),
    medicalHistory: text(patient.medical_history),
    notes: text(patient.notes),
  };
}

/** Only the digits of a typed or pasted phone, at most 10. */
export function keepPhoneDigits(text: string): string {
  return text.replace(/\D/g, '').slice(0, 10);
}

const DATE_KEY = /^(\d{4})-(\d{2})-(\d{2})$/;

/** Whether YYYY-MM-DD names a real calendar day. */
export function isCalendarDate(text: string): boolean {
  const match = DATE_KEY.exec(text);
  if (!match) return false;
  const [y, m, d] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const day = new Date(Date.UTC(y, m - 1, d));
  return day.getUTCFullYear() === y && day.getUTCMonth() === m - 1 && day.getUTCDate() === d;
}

/**
 * Whole years since the date of birth, one less while this year's birthday is still to
 * come; null for an empty, unreadable or future date.
 */
export function ageFromDateOfBirth(dob: string, now: Date): number | null {
  if (!isCalendarDate(dob)) return null;
  const [y, m, d] = dob.split('-').map(Number);
  let age = now.getFullYear() - y;
  const month = now.getMonth() + 1;
  if (month < m || (month === m && now.getDate() < d)) age -= 1;
  return age < 0 ? null : age;
}

/** The typed age read as a whole number, ignoring what follows its sign and digits. */
function typedAge(text: string): number {
  return Number.parseInt(text.trim(), 10);
}

/** The start of a YYYY-MM-DD day in UTC, as registration days are stored; null for none. */
export function utcDayStartInstant(dateKey: string): string | null {
  return isCalendarDate(dateKey) ? `${dateKey}T00:00:00.000Z` : null;
}

export const CLINIC_LOADING_MESSAGE =
  'Still loading clinic info — please wait a moment and try again.';

/** The first failed check of the form, as the message it shows; null when all pass. */
export function checkPatientForm(
  form: PatientForm,
  { creating, clinicKnown, now }: { creating: boolean; clinicKnown: boolean; now: Date },
): string | null {
  if (creating && !clinicKnown) return CLINIC_LOADING_MESSAGE;
  if (!form.name.trim()) return 'Name is required.';
  if (!/^\d{10}$/.test(form.phone)) return 'Phone number must be exactly 10 digits.';
  if (!form.gender) return 'Please select a gender.';
  if (!form.address.trim()) return 'Address is required.';
  if (form.useDob && !form.dob) return 'Please pick a date of birth.';
  if (!form.useDob && Number.isNaN(typedAge(form.age))) return 'Age is required.';
  const age = form.useDob ? ageFromDateOfBirth(form.dob, now) : typedAge(form.age);
  if (age === null || age < 0 || age > 120) return 'Age must be between 0 and 120.';
  return null;
}

/** The `patients` columns a checked form writes; a new patient also names its clinic. */
export function patientRowFromForm(
  form: PatientForm,
  { rootClinicId, now }: { rootClinicId: string | null; now: Date },
): Record<string, unknown> {
  const orNull = (text: string) => text.trim() || null;
  const row: Record<string, unknown> = {
    name: form.name.trim(),
    phone: form.phone,
    age: form.useDob ? ageFromDateOfBirth(form.dob, now) : typedAge(form.age),
    date_of_birth: form.useDob && form.dob ? form.dob : null,
    gender: form.gender,
    address: form.address.trim(),
    registered_at: utcDayStartInstant(form.registeredDate),
    treatment: form.treatment.trim() || 'General',
    referred_by: orNull(form.referredBy),
    blood_group: form.bloodGroup || null,
    allergies: orNull(form.allergies),
    medical_history: orNull(form.medicalHistory),
    notes: orNull(form.notes),
  };
  if (rootClinicId) row.clinic_id = rootClinicId;
  return row;
}
