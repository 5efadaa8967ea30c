// The drill-down sheets as the server counts them: what a sheet asks `dashboard_sheet` for
// (its list's range, its chart's bars, the 30-day and attended bounds), and the view drawn
// from the figures and the pages of rows it answers. Pure functions of the answer and the clock.
import { formatRupeesCompact, formatRupeesWhole, plural } from './dashboardFormat';
import type { SheetKind, SheetSelection } from './dashboardFigures';
import {
  AGING_BUCKETS,
  amount,
  invoiceAgeDays,
  localDayKey,
  periodRange,
  startOfLocalDay,
  twelveMonths,
  type AgingKey,
  type Row,
  type SeriesPoint,
} from './dashboardPeriods';

const DAY_MS = 86_400_000;

/** The rows of one page of a sheet's list; the windowed list asks for the next as it scrolls. */
export const SHEET_PAGE = 50;

/** The figures `dashboard_sheet` counts for a sheet; each kind answers its own. */
export interface SheetFigures {
  /** How many rows the sheet's list holds in all. */
  listed: number;
  /** The chart's values, in the order of the bounds sent. */
  series: number[];
  total?: number;
  recent?: number;
  attended?: number;
  no_shows?: number;
  paid?: number;
  billed?: number;
  owed?: number;
  chosen_paid?: number;
  chosen_billed?: number;
  unpaid?: number;
}

export interface SheetAnswer {
  figures?: SheetFigures;
  rows: Row[];
}

/** The arguments of `dashboard_sheet`, bounds as stored text: days or UTC instants. */
export interface SheetArgs {
  p_kind: SheetKind;
  p_from: string | null;
  p_until: string | null;
  p_bounds: (string | null)[];
  p_recent_from?: string;
  p_attended_until?: string;
}

// Appointments are dated by their calendar day, the others by the instant they were made.
const byDay = (kind: SheetKind) => kind === 'appointments';

// An invoice of age n whole days has now - created in [n days, n + 1 days): the bound of
// "younger than n days" is the first millisecond after now - n days.
const agedBound = (now: Date, days: number) => new Date(now.getTime() - days * DAY_MS + 1);

// Oldest first, as the bounds of created_at ascend: over 90, 60 to 90, 30 to 60, under 30.
const AGING_ASCENDING: readonly AgingKey[] = ['o90', '60-90', '30-60', 'u30'];
const AGING_DAYS: Readonly<Record<AgingKey, [number | null, number | null]>> = {
  o90: [null, 90],
  '60-90': [90, 60],
  '30-60': [60, 30],
  u30: [30, null],
};

function agingRange(now: Date, key: AgingKey): [string | null, string | null] {
  const [older, younger] = AGING_DAYS[key];
  return [
    older === null ? null : agedBound(now, older).toISOString(),
    younger === null ? null : agedBound(now, younger).toISOString(),
  ];
}

function listRange(
  kind: SheetKind,
  selection: SheetSelection,
  now: Date,
): [string | null, string | null] {
  const text = (date: Date) => (byDay(kind) ? localDayKey(date) : date.toISOString());
  if (selection.bar !== null) {
    if (kind === 'outstanding') return agingRange(now, selection.bar as AgingKey);
    const [year, month] = selection.bar.split('-').map(Number);
    return [text(new Date(year, month - 1, 1)), text(new Date(year, month, 1))];
  }
  const range = periodRange(selection.period, now);
  return range ? [text(range.from), text(range.until)] : [null, null];
}

/** What a sheet asks the server for, for its selection at `now`. */
export function sheetArgs(kind: SheetKind, selection: SheetSelection, now: Date): SheetArgs {
  const [from, until] = listRange(kind, selection, now);
  const args: SheetArgs = { p_kind: kind, p_from: from, p_until: until, p_bounds: [] };
  if (kind === 'outstanding') {
    args.p_bounds = [null, ...AGING_ASCENDING.slice(1).map((key) => agingRange(now, key)[0])];
    args.p_bounds.push(null);
  } else {
    const { months, end } = twelveMonths(now);
    const text = (date: Date) => (byDay(kind) ? localDayKey(date) : date.toISOString());
    args.p_bounds = [...months.map((month) => text(month.start)), text(end)];
  }
  if (kind === 'patients') args.p_recent_from = new Date(now.getTime() - 30 * DAY_MS).toISOString();
  // What "should have been attended" is dated today or before.
  if (kind === 'appointments') {
    const today = startOfLocalDay(now);
    args.p_attended_until = localDayKey(
      new Date(today.getFullYear(), today.getMonth(), today.getDate() + 1),
    );
  }
  return args;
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
  /** The rows read so far, in the list's order. */
  rows: SheetListRow[];
  /** How many rows the list holds in all. */
  listed: number;
  empty: string;
}

function textOf(value: unknown): string {
  return typeof value === 'string'
    ? value
    : value === null || value === undefined
      ? ''
      : String(value);
}

/** The highest point, the earliest winning a tie. */
function peak(series: readonly SeriesPoint[]): SeriesPoint {
  return series.reduce((best, point) => (point.value > best.value ? point : best), series[0]);
}

function chartSeries(kind: SheetKind, values: readonly number[], now: Date): SeriesPoint[] {
  if (kind === 'outstanding') {
    return AGING_BUCKETS.map(({ key, label }) => ({
      key,
      label,
      value: values[AGING_ASCENDING.indexOf(key)] ?? 0,
    }));
  }
  return twelveMonths(now).months.map(({ key, label }, index) => ({
    key,
    label,
    value: values[index] ?? 0,
  }));
}

const plainNumber = (value: number) => String(value);

function patientRow(row: Row, index: number): SheetListRow {
  const name = textOf(row.name);
  const age = row.age === null || row.age === undefined || row.age === '' ? '' : textOf(row.age);
  return {
    id: textOf(row.id) || String(index),
    title: name,
    initial: name.charAt(0).toUpperCase(),
    detail: [textOf(row.phone), age].filter(Boolean).join(' · '),
  };
}

function appointmentRow(row: Row, index: number): SheetListRow {
  const notes = textOf(row.notes);
  return {
    id: textOf(row.id) || String(index),
    title: textOf(row.patient_name) || 'Unknown',
    detail: `${textOf(row.time).slice(0, 5)}${notes ? ` · ${notes}` : ''}`,
  };
}

function paymentRow(row: Row, index: number): SheetListRow {
  return {
    id: textOf(row.id) || String(index),
    title: textOf(row.patient_name) || 'Patient',
    detail: `${textOf(row.invoice_number) || 'Invoice'} · ${textOf(row.payment_method) || 'Cash'}`,
    amount: formatRupeesWhole(amount(row.paid_amount)),
  };
}

function unpaidRow(now: Date) {
  return (row: Row, index: number): SheetListRow => {
    const age = invoiceAgeDays(row, now);
    return {
      id: textOf(row.id) || String(index),
      title: textOf(row.patient_name) || 'Patient',
      detail: `${textOf(row.invoice_number) || 'Invoice'}${age !== null ? ` · ${age} days old` : ''}`,
      amount: formatRupeesWhole(amount(row.owed)),
    };
  };
}

/** The sheet drawn from the server's figures and the rows of the pages read so far. */
export function sheetView(
  kind: SheetKind,
  figures: SheetFigures,
  rows: readonly Row[],
  now: Date,
): SheetView {
  const series = chartSeries(kind, figures.series, now);
  const n = (value: number | undefined) => value ?? 0;
  const top = peak(series);
  const listed = figures.listed;
  switch (kind) {
    case 'patients': {
      const total = n(figures.total);
      return {
        subtitle: `${listed} · +${n(figures.recent)} in 30 days`,
        series,
        format: plainNumber,
        summary:
          total === 0
            ? 'No patients registered yet.'
            : `${total} patient${plural(total)} registered, most in ${top.label} with ${top.value}.`,
        listTitle: 'Recently Registered',
        rows: rows.map(patientRow),
        listed,
        empty: 'No patients in this period',
      };
    }
    case 'appointments': {
      const total = n(figures.total);
      const attended = n(figures.attended);
      const noShows = n(figures.no_shows);
      const rate = attended === 0 ? 0 : Math.round((noShows / attended) * 100);
      return {
        subtitle: String(listed),
        series,
        format: plainNumber,
        summary:
          total === 0
            ? 'No appointments booked yet.'
            : `${total} appointment${plural(total)} booked. Of the ${attended} that should have been attended, ${noShows} did not show, which is ${rate}%.`,
        listTitle: 'Appointments',
        rows: rows.map(appointmentRow),
        listed,
        empty: 'No appointments in this period',
      };
    }
    case 'revenue': {
      const active = series.filter((point) => point.value > 0).length;
      return {
        subtitle: `${formatRupeesCompact(n(figures.chosen_paid))} · of ${formatRupeesCompact(n(figures.chosen_billed))} billed`,
        series,
        format: formatRupeesCompact,
        summary:
          n(figures.paid) === 0
            ? 'No payments collected yet.'
            : `${formatRupeesWhole(n(figures.paid))} came in across ${active} active period${plural(active)}, the strongest being ${top.label} at ${formatRupeesWhole(top.value)}. Against ${formatRupeesWhole(n(figures.billed))} billed, ${formatRupeesWhole(n(figures.owed))} still to be collected.`,
        listTitle: 'Recent Payments',
        rows: rows.map(paymentRow),
        listed,
        empty: 'No payments in this period',
      };
    }
    case 'outstanding': {
      const owed = n(figures.owed);
      const unpaid = n(figures.unpaid);
      const olderThan30 = series.slice(1).reduce((all, point) => all + point.value, 0);
      return {
        subtitle: `${formatRupeesCompact(owed)} · ${unpaid} unpaid`,
        series,
        format: formatRupeesCompact,
        summary:
          owed === 0
            ? 'Nothing outstanding — all invoices are settled.'
            : `${formatRupeesWhole(owed)} is owed across ${unpaid} invoice${plural(unpaid)}. ${formatRupeesWhole(olderThan30)} of that is more than 30 days old.`,
        listTitle: 'Unpaid Invoices',
        rows: rows.map(unpaidRow(now)),
        listed,
        empty: 'No unpaid invoices in this period',
      };
    }
  }
}
