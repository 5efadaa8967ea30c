// The figures of the stat cards, as the server counts them for every period the page offers,
// and the names the drill-down sheets share.
import {
  DASHBOARD_PERIODS,
  localDayKey,
  periodRange,
  type DashboardPeriod,
  type Row,
  type SheetPeriod,
} from './dashboardPeriods';

export interface StatFigures {
  patients: number;
  appointments: number;
  outstanding: number;
  revenue: number;
}

/** One period's bounds: [from, until) as local days and as the UTC instants of their midnights. */
export type CardPeriod = { days: [string, string]; instants: [string, string] } | null;

/** What `dashboard_cards` answers: what is owed, and each period's figures in the order asked. */
export interface CardAnswer {
  outstanding: number;
  periods: { patients: number; appointments: number; revenue: number }[];
}

/**
 * What the page asks `dashboard_cards` for: every period of the select at `now`, all time as
 * null. Periods are whole local days, so the answer holds until the day turns.
 */
export function cardPeriods(now: Date): CardPeriod[] {
  return DASHBOARD_PERIODS.map(({ key }) => {
    const range = periodRange(key, now);
    if (!range) return null;
    return {
      days: [localDayKey(range.from), localDayKey(range.until)],
      instants: [range.from.toISOString(), range.until.toISOString()],
    };
  });
}

/** The four cards' figures for the chosen period; money owed is owed whatever the period. */
export function cardFigures(answer: CardAnswer, period: DashboardPeriod): StatFigures {
  const index = DASHBOARD_PERIODS.findIndex(({ key }) => key === period);
  const figures = answer.periods[index];
  return { ...figures, outstanding: answer.outstanding };
}

export type SheetKind = 'patients' | 'appointments' | 'revenue' | 'outstanding';

export const SHEET_TITLES: Readonly<Record<SheetKind, string>> = {
  patients: 'Total patients',
  appointments: 'Appointments',
  revenue: 'Revenue collected',
  outstanding: 'Outstanding',
};

export interface SheetSelection {
  period: SheetPeriod;
  /** The chosen bar's key, or null. */
  bar: string | null;
}

function embeddedPatient(row: Row): Row | null {
  const patient = row.patients;
  return patient && typeof patient === 'object' && !Array.isArray(patient)
    ? (patient as Row)
    : null;
}

export function embeddedPatientName(row: Row): string | null {
  const name = embeddedPatient(row)?.name;
  return typeof name === 'string' && name ? name : null;
}

export function embeddedPatientPhone(row: Row): string | null {
  const phone = embeddedPatient(row)?.phone;
  return typeof phone === 'string' && phone ? phone : null;
}
