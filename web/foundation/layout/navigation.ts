import type { PageKey } from '../shell/appPaths';
import { withDoctorTitle } from '../ui/doctorTitle';

export interface NavItem {
  key: PageKey;
  label: string;
  /** The permission module whose read right lists the entry. */
  module: string;
}

/** The sidebar's page entries, in order. */
export const NAV_ITEMS: readonly NavItem[] = [
  { key: 'dashboard', label: 'Dashboard', module: 'dashboard' },
  { key: 'appointments', label: 'Appointments', module: 'appointments' },
  { key: 'patients', label: 'Patients', module: 'patients' },
  { key: 'doctors', label: 'Doctors', module: 'doctors' },
  { key: 'finance', label: 'Finance', module: 'finance' },
  { key: 'inventory', label: 'Inventory', module: 'inventory' },
  { key: 'paperwork', label: 'Paperwork', module: 'consent_forms' },
  { key: 'lab', label: 'Lab', module: 'lab' },
  { key: 'reports', label: 'Reports', module: 'reports' },
  { key: 'marketing', label: 'Marketing', module: 'marketing' },
];

/** The one child of the Marketing group; it opens the marketing page. */
export const MARKETING_CHILD = { key: 'reviews', label: 'Google Reviews' } as const;

export const CONTROL_CENTER: NavItem = {
  key: 'settings',
  label: 'Control Center',
  module: 'staff',
};

/**
 * Where a member lands who may not read the dashboard: the first sidebar page (the Control
 * Center last) they may read; null when they may read none (a suspended member, say), who
 * is told so where they are.
 */
export function landingPage(mayRead: (module: string) => boolean): PageKey | null {
  return [...NAV_ITEMS, CONTROL_CENTER].find((item) => mayRead(item.module))?.key ?? null;
}

/** The bottom bar's page entries on small screens; "Profile" follows them. */
export const BOTTOM_ITEMS: readonly NavItem[] = [
  { key: 'dashboard', label: 'Home', module: 'dashboard' },
  { key: 'patients', label: 'Patients', module: 'patients' },
  { key: 'appointments', label: 'Calendar', module: 'appointments' },
  { key: 'finance', label: 'Invoices', module: 'finance' },
];

/** The role line under the user's name; other roles show none. */
export const ROLE_MENU_LABELS: Readonly<Record<string, string>> = {
  admin: 'Clinic Owner',
  in_house_doctor: 'In-house Doctor',
  associate: 'Associate',
  consultant: 'Consultant',
  doctor: 'Doctor',
  receptionist: 'Receptionist',
  assistant: 'Assistant',
};

/** Roles whose name is shown with "Dr. " in front. */
export const DOCTOR_TITLE_ROLES: readonly string[] = [
  'doctor',
  'admin',
  'in_house_doctor',
  'associate',
  'consultant',
];

export function roleMenuLabel(role: string | null): string | null {
  return role && Object.hasOwn(ROLE_MENU_LABELS, role) ? ROLE_MENU_LABELS[role] : null;
}

/** The staff name as the frame shows it. */
export function titledName(name: string, role: string | null): string {
  return role && DOCTOR_TITLE_ROLES.includes(role) ? withDoctorTitle(name) : name;
}

/** The name to show: the display name, else the e-mail, else "Account". */
export function shownName(displayName: string | null, email: string | null | undefined): string {
  return displayName || email || 'Account';
}

/** The avatar letter without a photo. */
export function avatarInitial(displayName: string | null, email: string | null | undefined) {
  return (displayName || email || 'A').charAt(0).toUpperCase();
}
