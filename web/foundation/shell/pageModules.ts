import type { PageKey } from './appPaths';

/** The permission module whose read right opens each page; null: open to every user. */
export const PAGE_MODULES: Readonly<Record<PageKey, string | null>> = {
  dashboard: 'dashboard',
  appointments: 'appointments',
  patients: 'patients',
  doctors: 'doctors',
  finance: 'finance',
  inventory: 'inventory',
  lab: 'lab',
  reports: 'reports',
  paperwork: 'consent_forms',
  marketing: 'marketing',
  settings: 'staff',
  profile: null,
  support: null,
};

/** Roles that see "My Patients" in place of the patient register. */
export const CLINICAL_ROLES: readonly string[] = [
  'doctor',
  'in_house_doctor',
  'associate',
  'consultant',
];

export function isClinicalRole(role: string | null): boolean {
  return role !== null && CLINICAL_ROLES.includes(role);
}
