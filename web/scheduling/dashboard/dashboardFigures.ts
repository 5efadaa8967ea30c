// The figures of the stat cards and of the drill-down sheets. Pure functions of the loaded
// lists, the chosen period or bar and the clock.
import { amountOwed, totalOwed } from '../../billing/amountOwed';
import { formatRupeesCompact, formatRupeesWhole, plural } from './dashboardFormat';
import {
  agingBuckets,
  agingKey,
  amount,
  inPeriod,
  invoiceAgeDays,
  monthKey,
  monthlySeries,
  periodTest,
  recordDate,
  type DashboardPeriod,
  type Row,
  type SeriesPoint,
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

export interface SheetListRow {
  id: string;
  title: string;
  detail: string;
  initial?: string;
  amount?: string;
}

export interface SheetView {
  subtitle: string;
  series: SeriesPoint[];
  format(value: number): string;
  summary: string;
  listTitle: string;
  rows: SheetListRow[];
  empty: string;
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

function textOf(value: unknown): string {
  return typeof value === 'string'
    ? value
    : value === null || value === undefined
      ? ''
      : String(value);
}

const newestFirst = (rows: readonly Row[]) =>
  [...rows].sort(
    (a, b) => (recordDate(b)?.getTime() ?? -Infinity) - (recordDate(a)?.getTime() ?? -Infinity),
  );

/** The highest point, the earliest winning a tie. */
function peak(series: readonly SeriesPoint[]): SeriesPoint {
  return series.reduce((best, point) => (point.value > best.value ? point : best), series[0]);
}

function qualifies(row: Row, selection: SheetSelection, now: Date): boolean {
  if (selection.bar === null) return inPeriod(row, selection.period, now);
  const date = recordDate(row);
  return date !== null && monthKey(date) === selection.bar;
}

const plainNumber = (value: number) => String(value);
const DAY_MS = 86_400_000;

function patientsSheet(patients: Row[], selection: SheetSelection, now: Date): SheetView {
  const series = monthlySeries(patients, () => 1, now);
  const chosen = newestFirst(patients.filter((row) => qualifies(row, selection, now)));
  const recent = patients.filter((row) => {
    const date = recordDate(row);
    return date !== null && now.getTime() - date.getTime() <= 30 * DAY_MS;
  }).length;
  const top = peak(series);
  return {
    subtitle: `${chosen.length} · +${recent} in 30 days`,
    series,
    format: plainNumber,
    summary:
      patients.length === 0
        ? 'No patients registered yet.'
        : `${patients.length} patient${plural(patients.length)} registered, most in ${top.label} with ${top.value}.`,
    listTitle: 'Recently Registered',
    rows: chosen.map((row, index) => {
      const name = textOf(row.name);
      const age =
        row.age === null || row.age === undefined || row.age === '' ? '' : textOf(row.age);
      return {
        id: textOf(row.id) || String(index),
        title: name,
        initial: name.charAt(0).toUpperCase(),
        detail: [textOf(row.phone), age].filter(Boolean).join(' · '),
      };
    }),
    empty: 'No patients in this period',
  };
}

function isNoShow(row: Row): boolean {
  return textOf(row.status).toLowerCase().replace('-', '_') === 'no_show';
}

function appointmentsSheet(appointments: Row[], selection: SheetSelection, now: Date): SheetView {
  const series = monthlySeries(appointments, () => 1, now);
  const chosen = newestFirst(appointments.filter((row) => qualifies(row, selection, now)));
  const attended = appointments.filter((row) => {
    const date = recordDate(row);
    return date !== null && date <= now;
  });
  const noShows = attended.filter(isNoShow).length;
  const rate = attended.length === 0 ? 0 : Math.round((noShows / attended.length) * 100);
  const n = appointments.length;
  return {
    subtitle: String(chosen.length),
    series,
    format: plainNumber,
    summary:
      n === 0
        ? 'No appointments booked yet.'
        : `${n} appointment${plural(n)} booked. Of the ${attended.length} that should have been attended, ${noShows} did not show, which is ${rate}%.`,
    listTitle: 'Appointments',
    rows: chosen.map((row, index) => {
      const notes = textOf(row.notes);
      return {
        id: textOf(row.id) || String(index),
        title: embeddedPatientName(row) ?? 'Unknown',
        detail: `${textOf(row.time).slice(0, 5)}${notes ? ` · ${notes}` : ''}`,
      };
    }),
    empty: 'No appointments in this period',
  };
}

function revenueSheet(invoices: Row[], selection: SheetSelection, now: Date): SheetView {
  const series = monthlySeries(invoices, paid, now);
  const chosen = invoices.filter((row) => qualifies(row, selection, now));
  const paidAll = sum(invoices, paid);
  const active = series.filter((point) => point.value > 0).length;
  const top = peak(series);
  return {
    subtitle: `${formatRupeesCompact(sum(chosen, paid))} · of ${formatRupeesCompact(
      sum(chosen, (row) => amount(row.total_amount)),
    )} billed`,
    series,
    format: formatRupeesCompact,
    summary:
      paidAll === 0
        ? 'No payments collected yet.'
        : `${formatRupeesWhole(paidAll)} came in across ${active} active period${plural(active)}, the strongest being ${top.label} at ${formatRupeesWhole(top.value)}. Against ${formatRupeesWhole(sum(invoices, (row) => amount(row.total_amount)))} billed, ${formatRupeesWhole(totalOwed(invoices))} still to be collected.`,
    listTitle: 'Recent Payments',
    rows: newestFirst(chosen.filter((row) => paid(row) > 0)).map((row, index) => ({
      id: textOf(row.id) || String(index),
      title: embeddedPatientName(row) ?? 'Patient',
      detail: `${textOf(row.invoice_number) || 'Invoice'} · ${textOf(row.payment_method) || 'Cash'}`,
      amount: formatRupeesWhole(paid(row)),
    })),
    empty: 'No payments in this period',
  };
}

function outstandingSheet(invoices: Row[], selection: SheetSelection, now: Date): SheetView {
  const series = agingBuckets(invoices, now);
  const unpaid = invoices.filter((row) => amountOwed(row) > 0);
  const total = totalOwed(unpaid);
  const olderThan30 = series.slice(1).reduce((all, point) => all + point.value, 0);
  const chosen = unpaid.filter((row) => {
    if (selection.bar === null) return inPeriod(row, selection.period, now);
    const age = invoiceAgeDays(row, now);
    return age !== null && agingKey(age) === selection.bar;
  });
  return {
    subtitle: `${formatRupeesCompact(total)} · ${unpaid.length} unpaid`,
    series,
    format: formatRupeesCompact,
    summary:
      total === 0
        ? 'Nothing outstanding — all invoices are settled.'
        : `${formatRupeesWhole(total)} is owed across ${unpaid.length} invoice${plural(unpaid.length)}. ${formatRupeesWhole(olderThan30)} of that is more than 30 days old.`,
    listTitle: 'Unpaid Invoices',
    rows: [...chosen]
      .sort((a, b) => amountOwed(b) - amountOwed(a))
      .map((row, index) => {
        const age = invoiceAgeDays(row, now);
        return {
          id: textOf(row.id) || String(index),
          title: embeddedPatientName(row) ?? 'Patient',
          detail: `${textOf(row.invoice_number) || 'Invoice'}${age !== null ? ` · ${age} days old` : ''}`,
          amount: formatRupeesWhole(amountOwed(row)),
        };
      }),
    empty: 'No unpaid invoices in this period',
  };
}

export function sheetView(
  kind: SheetKind,
  lists: DashboardLists,
  selection: SheetSelection,
  now: Date,
): SheetView {
  switch (kind) {
    case 'patients':
      return patientsSheet(lists.patients, selection, now);
    case 'appointments':
      return appointmentsSheet(lists.appointments, selection, now);
    case 'revenue':
      return revenueSheet(lists.invoices, selection, now);
    case 'outstanding':
      return outstandingSheet(lists.invoices, selection, now);
  }
}
