/** The rights model: roles, modules, presets and the sentences that describe a set of rights. */

export type PermissionAction = 'read' | 'write' | 'edit' | 'delete';

export interface ModuleRights {
  can_read: boolean;
  can_write: boolean;
  can_edit: boolean;
  can_delete: boolean;
}

export type PermissionModule =
  | 'dashboard'
  | 'appointments'
  | 'patients'
  | 'doctors'
  | 'finance'
  | 'vendors'
  | 'inventory'
  | 'inbox'
  | 'reports'
  | 'marketing'
  | 'staff'
  | 'lab'
  | 'settings'
  | 'consent_forms'
  | 'verification';

export type PermissionSet = Record<PermissionModule, ModuleRights>;

export type Role =
  | 'admin'
  | 'in_house_doctor'
  | 'associate'
  | 'consultant'
  | 'doctor'
  | 'receptionist'
  | 'assistant';

/** The 15 modules in their fixed order; every list of modules follows it. */
export const PERMISSION_MODULES: readonly { key: PermissionModule; label: string }[] = [
  { key: 'dashboard', label: 'Dashboard' },
  { key: 'appointments', label: 'Appointments' },
  { key: 'patients', label: 'Patients' },
  { key: 'doctors', label: 'Doctors' },
  { key: 'finance', label: 'Finance' },
  { key: 'vendors', label: 'Vendors' },
  { key: 'inventory', label: 'Inventory' },
  { key: 'inbox', label: 'Inbox' },
  { key: 'reports', label: 'Reports' },
  { key: 'marketing', label: 'Marketing' },
  { key: 'staff', label: 'Staff / Admin' },
  { key: 'lab', label: 'Lab' },
  { key: 'settings', label: 'Settings' },
  { key: 'consent_forms', label: 'Consent Forms' },
  { key: 'verification', label: 'Verification' },
];

const MODULE_KEYS: ReadonlySet<string> = new Set(PERMISSION_MODULES.map(({ key }) => key));

export function isPermissionModule(value: unknown): value is PermissionModule {
  return typeof value === 'string' && MODULE_KEYS.has(value);
}

type ExtraAction = Exclude<PermissionAction, 'read'>;

/** The rights beyond read that exist for each module (read always exists). */
export const MODULE_ACTIONS: Readonly<Record<PermissionModule, readonly ExtraAction[]>> = {
  dashboard: [],
  appointments: ['write', 'edit', 'delete'],
  patients: ['write', 'edit', 'delete'],
  doctors: ['write', 'edit', 'delete'],
  finance: ['write', 'edit', 'delete'],
  vendors: ['write', 'edit', 'delete'],
  inventory: ['write', 'edit', 'delete'],
  inbox: ['write'],
  reports: [],
  marketing: ['write', 'edit'],
  staff: ['write', 'edit', 'delete'],
  lab: ['write', 'edit', 'delete'],
  settings: ['write', 'edit'],
  consent_forms: ['write', 'edit', 'delete'],
  verification: ['write'],
};

/** What each module stands for in the sentences of `describePermissions`. */
export const MODULE_PHRASES: Readonly<Record<PermissionModule, string>> = {
  dashboard: 'the dashboard',
  appointments: 'appointments',
  patients: 'patient records',
  doctors: 'doctor profiles',
  finance: 'billing and payments',
  vendors: 'vendors',
  inventory: 'stock',
  inbox: 'the inbox',
  reports: 'reports',
  marketing: 'marketing',
  staff: 'staff and their access',
  lab: 'lab work',
  settings: 'clinic settings',
  consent_forms: 'consent forms',
  verification: 'verification',
};

export const ROLE_INFO: Readonly<Record<Role, { label: string; description: string }>> = {
  admin: { label: 'Owner', description: 'Full access to everything in this clinic' },
  in_house_doctor: {
    label: 'In-house doctor',
    description: 'Salaried dentist working set hours at this clinic',
  },
  associate: {
    label: 'Associate',
    description: 'Dentist working here regularly, usually on a share of what they bill',
  },
  consultant: {
    label: 'Consultant',
    description: 'Visiting specialist who comes in for particular cases',
  },
  doctor: { label: 'Doctor', description: 'General clinical role' },
  receptionist: {
    label: 'Receptionist',
    description: 'Front desk, appointments and patient intake',
  },
  assistant: { label: 'Assistant', description: 'Chairside support' },
};

/** The roles an owner may give, in the order every role picker offers them. */
export const ASSIGNABLE_ROLES: readonly Role[] = [
  'in_house_doctor',
  'associate',
  'consultant',
  'doctor',
  'receptionist',
  'assistant',
];

/** Rights written as letters: R read, W write, E edit, D delete; "" grants nothing. */
function fromLetters(letters: Partial<Record<PermissionModule, string>>): PermissionSet {
  const set = emptyPermissions();
  for (const { key } of PERMISSION_MODULES) {
    const given = letters[key] ?? '';
    set[key] = {
      can_read: given.includes('R'),
      can_write: given.includes('W'),
      can_edit: given.includes('E'),
      can_delete: given.includes('D'),
    };
  }
  return set;
}

const ALL_RIGHTS = fromLetters(
  Object.fromEntries(PERMISSION_MODULES.map(({ key }) => [key, 'RWED'])) as Record<
    PermissionModule,
    string
  >,
);

const CLINICAL_PRESET = fromLetters({
  dashboard: 'R',
  appointments: 'RWE',
  patients: 'RWE',
  doctors: 'R',
  finance: 'R',
  inbox: 'RW',
  reports: 'R',
  marketing: 'R',
  lab: 'RWE',
  consent_forms: 'RWE',
});

const RECEPTIONIST_PRESET = fromLetters({
  dashboard: 'R',
  appointments: 'RWE',
  patients: 'RWE',
  doctors: 'R',
  finance: 'RW',
  inbox: 'RW',
  lab: 'R',
  consent_forms: 'RW',
});

const ASSISTANT_PRESET = fromLetters({
  dashboard: 'R',
  appointments: 'RWE',
  patients: 'RWE',
  doctors: 'R',
  vendors: 'R',
  inventory: 'RWE',
  inbox: 'RW',
  lab: 'RWE',
  consent_forms: 'RWE',
});

/**
 * The rights each role starts with. Frozen, so that a dialog editing a member's rights
 * must work on a copy (`copyPermissions`) and can never change a preset.
 */
export const ROLE_PRESETS: Readonly<Record<Role, Readonly<PermissionSet>>> = deepFreeze({
  admin: ALL_RIGHTS,
  in_house_doctor: CLINICAL_PRESET,
  associate: CLINICAL_PRESET,
  consultant: CLINICAL_PRESET,
  doctor: CLINICAL_PRESET,
  receptionist: RECEPTIONIST_PRESET,
  assistant: ASSISTANT_PRESET,
});

function deepFreeze<T extends object>(value: T): T {
  for (const inner of Object.values(value)) {
    if (inner && typeof inner === 'object' && !Object.isFrozen(inner)) deepFreeze(inner);
  }
  return Object.freeze(value);
}

/** A role the presets know, else "receptionist" (also for an empty or missing role). */
export function normalizeRole(role: string | null | undefined): Role {
  return role && Object.hasOwn(ROLE_PRESETS, role) ? (role as Role) : 'receptionist';
}

/** A new set with every flag of every module false. */
export function emptyPermissions(): PermissionSet {
  const set = {} as PermissionSet;
  for (const { key } of PERMISSION_MODULES) {
    set[key] = { can_read: false, can_write: false, can_edit: false, can_delete: false };
  }
  return set;
}

/** A changeable copy of a set, for example of a preset. */
export function copyPermissions(source: Readonly<PermissionSet>): PermissionSet {
  const set = emptyPermissions();
  for (const { key } of PERMISSION_MODULES) set[key] = { ...source[key] };
  return set;
}

export interface PermissionRow {
  module: unknown;
  can_read?: unknown;
  can_write?: unknown;
  can_edit?: unknown;
  can_delete?: unknown;
}

/** A set from stored rows: rows of unknown modules are ignored, modules without a row deny. */
export function permissionsFromRows(rows: readonly PermissionRow[]): PermissionSet {
  const set = emptyPermissions();
  for (const row of rows) {
    if (!isPermissionModule(row.module)) continue;
    set[row.module] = {
      can_read: row.can_read === true,
      can_write: row.can_write === true,
      can_edit: row.can_edit === true,
      can_delete: row.can_delete === true,
    };
  }
  return set;
}

/** The check behind `can`: the owner passes everything, everyone else needs the stored flag. */
export function isAllowed(
  role: string | null,
  permissions: Readonly<Partial<Record<string, ModuleRights>>>,
  module: string,
  action: PermissionAction,
): boolean {
  if (role === 'admin') return true;
  return permissions[module]?.[`can_${action}`] === true;
}

/** The two sentences the staff dialogs show under a set of rights. */
export function describePermissions(
  roleLabel: string,
  name: string | null | undefined,
  permissions: Readonly<PermissionSet>,
): { canText: string; cannotText: string } {
  const can: string[] = [];
  const hidden: string[] = [];
  for (const { key } of PERMISSION_MODULES) {
    const rights = permissions[key];
    const phrase = MODULE_PHRASES[key];
    if (!rights.can_read) hidden.push(phrase);
    else can.push(`${rights.can_write ? 'manage' : 'view'} ${phrase}`);
  }
  const person = name || 'they';
  const canText = can.length
    ? `As ${roleLabel}, ${person} will be able to ${can.join(', ')}.`
    : `As ${roleLabel}, ${person} won't have access to anything yet.`;
  const cannotText = hidden.length ? `${name || 'They'} will not see ${hidden.join(', ')}.` : '';
  return { canText, cannotText };
}
