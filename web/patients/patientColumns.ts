export type PatientColumnKey =
  | 'patientId'
  | 'details'
  | 'contact'
  | 'genderAge'
  | 'treatment'
  | 'address'
  | 'dob'
  | 'bloodGroup'
  | 'allergies'
  | 'referredBy'
  | 'registered'
  | 'lastVisit'
  | 'actions';

export interface PatientColumn {
  key: PatientColumnKey;
  label: string;
  byDefault: boolean;
  alwaysOn?: boolean;
}

/** The table's columns, always drawn in this order; the stored choice only picks which. */
export const PATIENT_COLUMNS: readonly PatientColumn[] = [
  { key: 'patientId', label: 'Patient ID', byDefault: true },
  { key: 'details', label: 'Patient Details', byDefault: true, alwaysOn: true },
  { key: 'contact', label: 'Contact', byDefault: true },
  { key: 'genderAge', label: 'Gender / Age', byDefault: true },
  { key: 'treatment', label: 'Treatment', byDefault: true },
  { key: 'address', label: 'Address', byDefault: false },
  { key: 'dob', label: 'Date of birth', byDefault: false },
  { key: 'bloodGroup', label: 'Blood group', byDefault: false },
  { key: 'allergies', label: 'Allergies', byDefault: false },
  { key: 'referredBy', label: 'Referred by', byDefault: false },
  { key: 'registered', label: 'Registered', byDefault: false },
  { key: 'lastVisit', label: 'Last Visit', byDefault: true },
  { key: 'actions', label: 'Actions', byDefault: true },
];

export const DEFAULT_PATIENT_COLUMNS: readonly PatientColumnKey[] = PATIENT_COLUMNS.filter(
  (column) => column.byDefault,
).map((column) => column.key);

export const PATIENT_COLUMN_WIDTHS: Readonly<Partial<Record<PatientColumnKey, number>>> = {
  patientId: 110,
  details: 220,
  contact: 140,
  genderAge: 120,
  treatment: 140,
  address: 180,
  dob: 120,
  bloodGroup: 110,
  allergies: 160,
  referredBy: 140,
  registered: 120,
  lastVisit: 120,
  actions: 90,
};

export const FALLBACK_PATIENT_COLUMN_WIDTH = 140;
export const MIN_PATIENT_COLUMN_WIDTH = 70;
export const PATIENT_COLUMNS_STORAGE_KEY = 'veltrano_patients_columns_v1';

const KNOWN_KEYS: ReadonlySet<string> = new Set(PATIENT_COLUMNS.map((column) => column.key));

/**
 * The stored column choice, in the order chosen. A missing or unreadable value, or one
 * that keeps no known key, gives the defaults.
 */
export function loadPatientColumns(storage: Pick<Storage, 'getItem'>): PatientColumnKey[] {
  let stored: unknown;
  try {
    stored = JSON.parse(storage.getItem(PATIENT_COLUMNS_STORAGE_KEY) ?? 'null');
  } catch {
    return [...DEFAULT_PATIENT_COLUMNS];
  }
  if (!Array.isArray(stored)) return [...DEFAULT_PATIENT_COLUMNS];
  const known = stored.filter(
    (key): key is PatientColumnKey => typeof key === 'string' && KNOWN_KEYS.has(key),
  );
  return known.length ? known : [...DEFAULT_PATIENT_COLUMNS];
}

/** Keeps the choice for the next visit; a full or blocked storage only loses that. */
export function savePatientColumns(
  storage: Pick<Storage, 'setItem'>,
  columns: readonly PatientColumnKey[],
): void {
  try {
    storage.setItem(PATIENT_COLUMNS_STORAGE_KEY, JSON.stringify(columns));
  } catch {
    // The choice still applies until the page is left.
  }
}

/** The columns drawn: the chosen ones plus details, in table order. */
export function drawnColumns(chosen: readonly PatientColumnKey[]): PatientColumn[] {
  const picked = new Set(chosen);
  return PATIENT_COLUMNS.filter((column) => column.alwaysOn || picked.has(column.key));
}

export function startingWidths(): Record<PatientColumnKey, number> {
  return Object.fromEntries(
    PATIENT_COLUMNS.map((c) => [
      c.key,
      PATIENT_COLUMN_WIDTHS[c.key] ?? FALLBACK_PATIENT_COLUMN_WIDTH,
    ]),
  ) as Record<PatientColumnKey, number>;
}
