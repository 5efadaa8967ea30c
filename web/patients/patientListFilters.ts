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

/** A period of registration instants (ISO text): from, inclusive, until, exclusive; null is open. */
export interface RegisteredBounds {
  from: string | null;
  until: string | null;
}

/**
 * The preset's period as the instants that bound it, counted in local days from `now`, or
 * null for no registration filter. A custom range starts at the UTC start of its From day (the
 * form in which registration days are stored), and ends with the close of the local day in which
 * its To day's UTC start falls; an unreadable day leaves its end open.
 */
export function registeredBounds(
  filters: Pick<PatientListFilters, 'registeredPreset' | 'customFrom' | 'customTo'>,
  now: Date,
): RegisteredBounds | null {
  const preset = filters.registeredPreset;
  if (preset === 'any') return null;
  const y = now.getFullYear();
  const m = now.getMonth();
  const d = now.getDate();
  const day = (offset: number) => new Date(y, m, d + offset).getTime();
  const between = (from: number, until: number) => ({
    from: new Date(from).toISOString(),
    until: new Date(until).toISOString(),
  });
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
      const from = filters.customFrom ? utcDayStart(filters.customFrom) : Number.NaN;
      const toStart = filters.customTo ? utcDayStart(filters.customTo) : Number.NaN;
      let until: string | null = null;
      if (!Number.isNaN(toStart)) {
        const local = new Date(toStart);
        const next = new Date(local.getFullYear(), local.getMonth(), local.getDate() + 1);
        until = next.toISOString();
      }
      return { from: Number.isNaN(from) ? null : new Date(from).toISOString(), until };
    }
  }
}
