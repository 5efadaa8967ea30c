// The doctors page's form values and the row they write. No React, no I/O.

export interface DoctorRow {
  id: string;
  clinic_id?: string | null;
  user_id?: string | null;
  name: string;
  specialization?: string | null;
  qualification?: string | null;
  registration_number?: string | null;
  experience_years?: number | null;
  bio?: string | null;
  gender?: string | null;
  phone?: string | null;
  email?: string | null;
  photo_url?: string | null;
  signature_url?: string | null;
  created_at?: string;
}

export interface DoctorForm {
  name: string;
  specialization: string;
  phone: string;
  email: string;
  qualification: string;
  registrationNumber: string;
  experienceYears: string;
  bio: string;
  gender: string;
  photoUrl: string | null;
  signatureUrl: string | null;
}

export const EMPTY_DOCTOR_FORM: DoctorForm = {
  name: '',
  specialization: '',
  phone: '',
  email: '',
  qualification: '',
  registrationNumber: '',
  experienceYears: '',
  bio: '',
  gender: '',
  photoUrl: null,
  signatureUrl: null,
};

export function formFromDoctor(row: DoctorRow): DoctorForm {
  return {
    name: row.name ?? '',
    specialization: row.specialization ?? '',
    phone: row.phone ?? '',
    email: row.email ?? '',
    qualification: row.qualification ?? '',
    registrationNumber: row.registration_number ?? '',
    experienceYears: row.experience_years != null ? String(row.experience_years) : '',
    bio: row.bio ?? '',
    gender: row.gender ?? '',
    photoUrl: row.photo_url ?? null,
    signatureUrl: row.signature_url ?? null,
  };
}

const trimmedOrNull = (text: string) => text.trim() || null;

const MAX_EXPERIENCE_YEARS = 70;

export type DoctorFormProblems = Partial<Record<'phone' | 'experienceYears', string>>;

/** What stops a save, per field; empty optional fields are fine. */
export function doctorFormProblems(form: DoctorForm): DoctorFormProblems {
  const problems: DoctorFormProblems = {};
  const phone = form.phone.trim();
  if (phone && !/^\d{10}$/.test(phone)) problems.phone = 'Enter a 10-digit phone number.';
  const years = form.experienceYears.trim();
  if (years && (!/^\d+$/.test(years) || Number(years) > MAX_EXPERIENCE_YEARS)) {
    problems.experienceYears = `Enter whole years from 0 to ${MAX_EXPERIENCE_YEARS}.`;
  }
  return problems;
}

/** The columns a save writes; a new doctor is filed under the clinic. */
export function doctorFields(
  form: DoctorForm,
  editing: DoctorRow | null,
  clinicId: string,
): Record<string, unknown> {
  const years = parseInt(form.experienceYears, 10);
  return {
    name: form.name,
    specialization: form.specialization,
    signature_url: form.signatureUrl,
    photo_url: editing ? (editing.photo_url ?? null) : null,
    phone: trimmedOrNull(form.phone),
    email: trimmedOrNull(form.email),
    qualification: trimmedOrNull(form.qualification),
    registration_number: trimmedOrNull(form.registrationNumber),
    bio: trimmedOrNull(form.bio),
    experience_years: form.experienceYears && Number.isFinite(years) ? years : null,
    gender: form.gender || null,
    ...(editing ? {} : { clinic_id: clinicId }),
  };
}

/** DOC001 for the first doctor of the list, DOC1000 for the thousandth. */
export function doctorCode(index: number): string {
  return `DOC${String(index + 1).padStart(3, '0')}`;
}

export function experienceText(row: DoctorRow): string[] {
  const parts: string[] = [];
  if (row.qualification) parts.push(row.qualification);
  if (row.experience_years != null) parts.push(`${row.experience_years} yrs exp.`);
  return parts.length ? parts : ['—'];
}

const MAX_IMAGE_BYTES = 6 * 1024 * 1024;
const SIGNATURE_TYPES = ['image/png', 'image/jpeg', 'image/webp'];

/** Why a chosen signature file is refused, or null when it may be uploaded. */
export function signatureFileProblem(file: { type: string; size: number }): string | null {
  if (!file.type.startsWith('image/')) return 'Please select an image file.';
  if (!SIGNATURE_TYPES.includes(file.type)) return 'Please select a PNG, JPEG, or WebP image.';
  if (file.size > MAX_IMAGE_BYTES) return 'Image must be 6 MB or smaller.';
  return null;
}

export function storedFileName(name: string): string {
  return name.replace(/[^A-Za-z0-9._-]/g, '-');
}

/** The column a backend error names as missing among the written ones, if any. */
export function findMissingColumn(message: string, columns: readonly string[]): string | null {
  for (const pattern of [/column "([^"]+)"/i, /'([^']+)' column/i]) {
    const named = pattern.exec(message)?.[1];
    if (named && columns.includes(named)) return named;
  }
  return null;
}
