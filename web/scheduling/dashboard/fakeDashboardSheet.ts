// What the server's `dashboard_sheet` and `dashboard_cards` answer, worked out over whole rows
// in the browser, for the tests: every figure counted over the clinic's rows, and the page of
// the list asked for. `statFigures` counts the cards over whole rows as the page once did, the
// measure the server's counts are held to.
import { amountOwed, totalOwed } from '../../billing/amountOwed';
import type { CardAnswer, CardPeriod, StatFigures } from './dashboardFigures';
import { amount, periodTest, type DashboardPeriod, type Row } from './dashboardPeriods';
import type { SheetAnswer, SheetArgs, SheetFigures } from './dashboardSheets';

/** A clinic's rows as the tests generate them. */
export interface DashboardLists {
  patients: Row[];
  appointments: Row[];
  invoices: Row[];
}

const paidOf = (row: Row) => amount(row.paid_amount);

/** The four cards over whole rows, each row dated and tested one by one. */
export function statFigures(
  lists: DashboardLists,
  period: DashboardPeriod,
  now: Date,
): StatFigures {
  const inIt = periodTest(period, now);
  return {
    patients: lists.patients.filter(inIt).length,
    appointments: lists.appointments.filter(inIt).length,
    outstanding: totalOwed(lists.invoices),
    revenue: lists.invoices.filter(inIt).reduce((total, row) => total + paidOf(row), 0),
  };
}

/** What `dashboard_cards` answers for the periods, counted as the sheets count a range. */
export function fakeDashboardCards(lists: DashboardLists, periods: CardPeriod[]): CardAnswer {
  const figures = (kind: SheetArgs['p_kind'], range: [string, string] | null) =>
    wholeAnswer(lists, {
      p_kind: kind,
      p_from: range?.[0] ?? null,
      p_until: range?.[1] ?? null,
      p_bounds: [],
    }).figures;
  return {
    outstanding: figures('revenue', null).owed ?? 0,
    periods: periods.map((period) => ({
      patients: figures('patients', period?.instants ?? null).listed,
      appointments: figures('appointments', period?.days ?? null).listed,
      revenue: figures('revenue', period?.instants ?? null).chosen_paid ?? 0,
    })),
  };
}

const text = (value: unknown) => (typeof value === 'string' ? value : '');

function holds(from: string | null, until: string | null, day: string): boolean {
  if (from === null && until === null) return true;
  return day !== '' && (from === null || day >= from) && (until === null || day < until);
}

function barsOf(args: SheetArgs, day: string): number {
  for (let i = 0; i + 1 < args.p_bounds.length; i++)
    if (day !== '' && holds(args.p_bounds[i], args.p_bounds[i + 1], day)) return i;
  return -1;
}

const patientName = (row: Row) => {
  const patient = row.patients as Row | null | undefined;
  return patient && typeof patient.name === 'string' ? patient.name : null;
};

// The whole answer of each selection is worked out once: a test reads its pages one by one.
const answers = new WeakMap<DashboardLists, Map<string, Required<SheetAnswer>>>();

/** The answer for `args` with the page from `offset` of `limit` rows. */
export function fakeDashboardSheet(
  lists: DashboardLists,
  args: SheetArgs,
  offset: number,
  limit: number,
): Required<SheetAnswer> {
  const known = answers.get(lists) ?? new Map<string, Required<SheetAnswer>>();
  answers.set(lists, known);
  const key = JSON.stringify(args);
  const answer = known.get(key) ?? wholeAnswer(lists, args);
  known.set(key, answer);
  return { figures: answer.figures, rows: answer.rows.slice(offset, offset + limit) };
}

function wholeAnswer(lists: DashboardLists, args: SheetArgs): Required<SheetAnswer> {
  const series = Array.from({ length: Math.max(0, args.p_bounds.length - 1) }, () => 0);
  const chosen = (day: string) => holds(args.p_from, args.p_until, day);
  const newest = (key: (row: Row) => string) => (a: Row, b: Row) =>
    key(b).localeCompare(key(a)) || text(a.id).localeCompare(text(b.id));
  let figures: SheetFigures;
  let rows: Row[];
  switch (args.p_kind) {
    case 'patients': {
      const day = (row: Row) => text(row.created_at);
      for (const row of lists.patients)
        if (barsOf(args, day(row)) >= 0) series[barsOf(args, day(row))] += 1;
      rows = lists.patients.filter((row) => chosen(day(row))).sort(newest(day));
      figures = {
        total: lists.patients.length,
        listed: rows.length,
        recent: lists.patients.filter(
          (row) => day(row) !== '' && day(row) >= (args.p_recent_from ?? ''),
        ).length,
        series,
      };
      rows = rows.map((row) => ({ id: row.id, name: row.name, phone: row.phone, age: row.age }));
      break;
    }
    case 'appointments': {
      const day = (row: Row) => text(row.date);
      for (const row of lists.appointments)
        if (barsOf(args, day(row)) >= 0) series[barsOf(args, day(row))] += 1;
      const attended = lists.appointments.filter(
        (row) => day(row) !== '' && day(row) < (args.p_attended_until ?? '\uffff'),
      );
      rows = lists.appointments
        .filter((row) => chosen(day(row)))
        .sort(
          (a, b) =>
            day(b).localeCompare(day(a)) ||
            text(b.time).localeCompare(text(a.time)) ||
            text(a.id).localeCompare(text(b.id)),
        );
      figures = {
        total: lists.appointments.length,
        listed: rows.length,
        attended: attended.length,
        no_shows: attended.filter(
          (row) => text(row.status).toLowerCase().replace('-', '_') === 'no_show',
        ).length,
        series,
      };
      rows = rows.map((row) => ({
        id: row.id,
        time: row.time,
        notes: row.notes,
        patient_name: patientName(row),
      }));
      break;
    }
    case 'revenue': {
      const day = (row: Row) => text(row.created_at);
      const sum = (list: Row[], value: (row: Row) => number) =>
        list.reduce((all, row) => all + value(row), 0);
      const paid = (row: Row) => amount(row.paid_amount);
      for (const row of lists.invoices)
        if (barsOf(args, day(row)) >= 0) series[barsOf(args, day(row))] += paid(row);
      const inRange = lists.invoices.filter((row) => chosen(day(row)));
      rows = inRange.filter((row) => paid(row) > 0).sort(newest(day));
      figures = {
        paid: sum(lists.invoices, paid),
        billed: sum(lists.invoices, (row) => amount(row.total_amount)),
        owed: sum(lists.invoices, (row) => amountOwed(row)),
        chosen_paid: sum(inRange, paid),
        chosen_billed: sum(inRange, (row) => amount(row.total_amount)),
        listed: rows.length,
        series,
      };
      rows = rows.map((row) => ({
        id: row.id,
        invoice_number: row.invoice_number,
        payment_method: row.payment_method,
        patient_name: patientName(row),
        paid_amount: paid(row),
      }));
      break;
    }
    case 'outstanding': {
      const day = (row: Row) => text(row.created_at);
      const owed = new Map(lists.invoices.map((row) => [row, amountOwed(row)]));
      const left = (row: Row) => owed.get(row) ?? 0;
      const unpaid = lists.invoices.filter((row) => left(row) > 0);
      for (const row of unpaid)
        if (barsOf(args, day(row)) >= 0) series[barsOf(args, day(row))] += left(row);
      rows = unpaid
        .filter((row) => chosen(day(row)))
        .sort((a, b) => left(b) - left(a) || newest(day)(a, b));
      figures = {
        owed: unpaid.reduce((all, row) => all + left(row), 0),
        unpaid: unpaid.length,
        listed: rows.length,
        series,
      };
      rows = rows.map((row) => ({
        id: row.id,
        invoice_number: row.invoice_number,
        patient_name: patientName(row),
        created_at: row.created_at,
        owed: left(row),
      }));
      break;
    }
  }
  return { figures, rows };
}
