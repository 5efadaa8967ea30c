// The figures of the stat cards, pure functions of the loaded lists, the chosen period and the
// clock; and the names the drill-down sheets share.
import { totalOwed } from '../../billing/amountOwed';
import {
  amount,
  periodTest,
  type DashboardPeriod,
  type Row,
  type SheetPeriod,
} from './dashboardPeriods';

export interface DashboardLists {
  patients: Row[];
  appointments: Row[];
  invoices: Row[];
}

export interface StatFigures {
  patients: number;
  appointments: number;
  outstanding: number;
  revenue: number;
}

const sum = (rows: readonly Row[], value: (row: Row) => number) =>
  rows.reduce((total, row) => total + value(row), 0);
const paid = (row: Row) => amount(row.paid_amount);

/**
 * The four cards' figures. Money owed is owed whenever it was billed: the period and the
 * clock do not apply, so a caller that keeps the lists may pass `totalOwed` of the invoices
 * worked out once per load instead of on every period or minute.
 */
export function statFigures(
  lists: DashboardLists,
  period: DashboardPeriod,
  now: Date,
  outstanding = totalOwed(lists.invoices),
): StatFigures {
  const inIt = periodTest(period, now);
  return {
    patients: lists.patients.filter(inIt).length,
    appointments: lists.appointments.filter(inIt).length,
    outstanding,
    revenue: sum(lists.invoices.filter(inIt), paid),
  };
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
