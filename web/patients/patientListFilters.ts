import { registrationInstant, type PatientRow } from './patientRecords';

export type RegisteredPreset =
  'any' | 'today' | 'yesterday' | 'last7' | 'last30' | 'thisMonth' | 'lastMonth' | 'custom';

export const REGISTERED_PRESETS: readonly {
  value: Exclude<RegisteredPreset, 'any'>;
  label: string;
}[] = [
  { value: 'today', label: 'Today' },
  { value: 'yesterday', label: 'Yesterday' },
  { value: 'last7', label: 'Last 7 days' },
  { value: 'last30', label: 'Last 30 days' },
  { value: 'thisMonth', label: 'This month' },
  { value: 'lastMonth', label: 'Last month' },
  { value: 'custom', label: 'Custom range' },
];

export interface PatientListFilters {
  registeredPreset: RegisteredPreset;
  /** YYYY-MM-DD or empty. */
  customFrom: string;
  customTo: string;
  /** "all" or a lower-case gender. */
  genderFilter: string;
  /** "all" or a treatment exactly as stored. */
  treatmentFilter: string;
}

export const START_FILTERS: PatientListFilters = {
  registeredPreset: 'any',
  customFrom: '',
  customTo: '',
  genderFilter: 'all',
  treatmentFilter: 'all',
};

export function differsFromStart(filters: PatientListFilters): boolean {
  return (Object.keys(START_FILTERS) as (keyof PatientListFilters)[]).some(
    (key) => filters[key] !== START_FILTERS[key],
  );
}

const DATE_KEY = /^\d{4}-\d{2}-\d{2}$/;

/** The instant a YYYY-MM-DD day starts in UTC (how registration days are stored), or NaN. */
function utcDayStart(dateKey: string): number {
  return DATE_KEY.test(dateKey) ? Date.parse(`${dateKey}T00:00:00.000Z`) : Number.NaN;
}

/**
 * Whether a registration instant falls in the preset's period, counted in local days
 * from `now`. A custom range compares with the UTC start of its From day, and ends at the
 * close of the local day in which its To day's UTC start falls.
 */
export function matchesRegisteredPreset(
  instant: string | null | undefined,
  filters: Pick<PatientListFilters, 'registeredPreset' | 'customFrom' | 'customTo'>,
  now: Date,
): boolean {
  const preset = filters.registeredPreset;
  if (preset === 'any') return true;
  const t = instant ? Date.parse(instant) : Number.NaN;
  if (Number.isNaN(t)) return false;
  const y = now.getFullYear();
  const m = now.getMonth();
  const d = now.getDate();
  const day = (offset: number) => new Date(y, m, d + offset).getTime();
  const between = (from: number, to: number) => from <= t && t < to;
  switch (preset) {
    case 'today':
      return between(day(0), day(1));
    case 'yesterday':
      return between(day(-1), day(0));
    case 'last7':
      return between(day(-6), day(1));
    case 'last30':
      return between(day(-29), day(1));
    case 'thisMonth':
      return between(new Date(y, m, 1).getTime(), day(1));
    case 'lastMonth':
      return between(new Date(y, m - 1, 1).getTime(), new Date(y, m, 1).getTime());
    case 'custom': {
      if (filters.customFrom) {
        const from = utcDayStart(filters.customFrom);
        if (!Number.isNaN(from) && t < from) return false;
      }
      if (filters.customTo) {
        const toStart = utcDayStart(filters.customTo);
        if (!Number.isNaN(toStart)) {
          const local = new Date(toStart);
          const end = new Date(
            local.getFullYear(),
            local.getMonth(),
            local.getDate(),
            23,
            59,
            59,
            999,
          ).getTime();
          if (t > end) return false;
        }
      }
      return true;
    }
  }
}

/** Whether a patient passes the gender, treatment and registration filters. */
export function matchesFilters(
  patient: PatientRow,
  filters: PatientListFilters,
  now: Date,
): boolean {
  if (
    filters.genderFilter !== 'all' &&
    (patient.gender ?? '').toLowerCase() !== filters.genderFilter
  ) {
    return false;
  }
  if (filters.treatmentFilter !== 'all' && patient.treatment !== filters.treatmentFilter) {
    return false;
  }
  return matchesRegisteredPreset(registrationInstant(patient), filters, now);
}

/** Every distinct non-empty value of the column as stored, in first-seen order. */
export function distinctValues(
  patients: readonly PatientRow[],
  column: 'gender' | 'treatment',
): string[] {
  const seen = new Set<string>();
  for (const patient of patients) {
    const value = patient[column];
    if (value) seen.add(value);
  }
  return [...seen];
}
