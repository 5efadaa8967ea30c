export const PAGE_KEYS = [
  'dashboard',
  'appointments',
  'patients',
  'doctors',
  'finance',
  'inventory',
  'lab',
  'reports',
  'paperwork',
  'marketing',
  'settings',
  'profile',
  'support',
] as const;

export type PageKey = (typeof PAGE_KEYS)[number];

/** The address of each page; the doctors page has none. */
export const PAGE_PATHS: Readonly<Record<Exclude<PageKey, 'doctors'>, string>> = {
  dashboard: '/home',
  appointments: '/appointment',
  patients: '/patients',
  finance: '/finance',
  inventory: '/inventory',
  lab: '/lab',
  reports: '/reports',
  paperwork: '/paperwork',
  marketing: '/marketing/reviews',
  settings: '/admin',
  profile: '/profile',
  support: '/support',
};

/** Control Center sections with an address of their own; clinic_details lives at "/admin". */
export const SETTINGS_SECTION_PATHS = {
  staff: '/admin/staff',
  chief_complaints: '/admin/practice-settings/chief-complaints',
  medical_history: '/admin/practice-settings/medical-history',
  clinical_advice: '/admin/practice-settings/clinical-advice',
  on_examination: '/admin/practice-settings/on-examination',
  dental_history: '/admin/practice-settings/dental-history',
  diagnosis: '/admin/practice-settings/diagnosis',
  allergies: '/admin/practice-settings/allergies',
  ongoing_medication: '/admin/practice-settings/ongoing-medication',
  treatments: '/admin/treatments',
  offers: '/admin/offers',
  medications: '/admin/medications',
  print_layout: '/admin/templates-editor',
  notifications: '/admin/notifications',
  verification: '/admin/security/activity',
  integrations: '/admin/security/integrations',
} as const;

export type SectionWithPath = keyof typeof SETTINGS_SECTION_PATHS;
export type SettingsSection = SectionWithPath | 'clinic_details';

const ADMIN_PREFIX = '/admin';
const ADMIN_TAIL_START = '/admin/'.length;

/** Section address less its leading "/admin/" → section key. */
const SECTION_BY_TAIL: ReadonlyMap<string, SectionWithPath> = new Map(
  (Object.entries(SETTINGS_SECTION_PATHS) as [SectionWithPath, string][]).map(([key, path]) => [
    path.slice(ADMIN_TAIL_START),
    key,
  ]),
);

const PAGE_BY_PATH: ReadonlyMap<string, PageKey> = new Map(
  (Object.entries(PAGE_PATHS) as [PageKey, string][]).map(([key, path]) => [path, key]),
);

const ALIASES: ReadonlyMap<string, PageKey> = new Map([
  ['/expenses', 'finance'],
  ['/marketing', 'marketing'],
]);

export function isPageKey(value: string): value is PageKey {
  return (PAGE_KEYS as readonly string[]).includes(value);
}

function hasSectionPath(section: string): section is SectionWithPath {
  return Object.prototype.hasOwnProperty.call(SETTINGS_SECTION_PATHS, section);
}

/** The address of a page (and Control Center section); null for a page without one. */
export function pathForPage(page: PageKey, section?: SettingsSection | null): string | null {
  if (page === 'settings' && section && hasSectionPath(section)) {
    return SETTINGS_SECTION_PATHS[section];
  }
  if (page === 'doctors') return null;
  return PAGE_PATHS[page];
}

export interface ParsedAppPath {
  page: PageKey;
  section: SectionWithPath | null;
  patientId: string | null;
}

/** Reads page, section and patient from an address path. */
export function parseAppPath(path: string): ParsedAppPath {
  if (path.startsWith(ADMIN_PREFIX)) {
    const tail = path.slice(ADMIN_PREFIX.length).replace(/^\//, '').toLowerCase();
    return { page: 'settings', section: SECTION_BY_TAIL.get(tail) ?? null, patientId: null };
  }
  if (path.startsWith('/patients/')) {
    const id = path.slice('/patients/'.length).split('/')[0];
    return { page: 'patients', section: null, patientId: id || null };
  }
  const page = ALIASES.get(path) ?? PAGE_BY_PATH.get(path) ?? 'dashboard';
  return { page, section: null, patientId: null };
}

/** The address that a shell state should show; null when the page has none. */
export function pathForState(
  page: PageKey,
  section: SettingsSection | null,
  patientId: string | null,
): string | null {
  if (page === 'patients') return patientId ? `/patients/${patientId}` : '/patients';
  return pathForPage(page, page === 'settings' ? section : null);
}
