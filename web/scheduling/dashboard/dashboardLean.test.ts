// The dashboard reads only what it draws. These cases build a large clinic's whole rows (as a
// read of every column with the embeds would answer) and check that the cards and sheets as
// the server counts them, and the schedule from its lean rows, are those of the whole rows.
import { describe, expect, it } from 'vitest';
import { totalOwed } from '../../billing/amountOwed';
import { cardFigures, cardPeriods, type SheetKind } from './dashboardFigures';
import { DASHBOARD_PERIODS, SHEET_PERIODS, type Row } from './dashboardPeriods';
import { SCHEDULE_COLUMNS } from './dashboardReads';
import { SHEET_PAGE, sheetArgs, sheetView } from './dashboardSheets';
import {
  fakeDashboardCards,
  fakeDashboardSheet,
  statFigures,
  type DashboardLists,
} from './fakeDashboardSheet';
import {
  reminderUrl,
  scheduleReason,
  schedulePatientName,
  scheduleStatusChip,
  scheduleTime,
  todaysAppointments,
} from './todaySchedule';

// Saturday 15 June 2030, 10:00 local time.
const now = new Date(2030, 5, 15, 10, 0);
const DAY_MS = 86_400_000;
const pad = (n: number) => String(n).padStart(2, '0');
const dayKey = (d: Date) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;

/** A row cut to a select list such as "id, name, patients(name, phone)". */
function project(row: Row, columns: string): Row {
  const out: Row = {};
  for (const part of columns.match(/[a-z_]+(\([^)]*\))?/g) ?? []) {
    const open = part.indexOf('(');
    if (open < 0) {
      out[part] = row[part];
      continue;
    }
    const name = part.slice(0, open);
    const inner = row[name] as Row | Row[] | null;
    const columns = part.slice(open + 1, -1);
    out[name] = Array.isArray(inner)
      ? inner.map((one) => project(one, columns))
      : inner && project(inner, columns);
  }
  return out;
}

/** A clinic of some years: whole rows with every column and the embeds of the old reads. */
function wholeLists(count: number): DashboardLists {
  const patients: Row[] = Array.from({ length: count }, (_, i) => ({
    id: `p${i}`,
    clinic_id: 'root-1',
    name: i % 97 === 0 ? '' : `Patient ${i}`,
    phone: i % 13 === 0 ? null : String(9000000000 + i),
    age: i % 11 === 0 ? null : 20 + (i % 50),
    gender: 'female',
    address: 'MG Road',
    created_at: new Date(now.getTime() - (i * 3 * DAY_MS) / 7 - (i % 5) * 3_600_000).toISOString(),
  }));
  const statuses = ['pending', 'confirmed', 'completed', 'NO_SHOW', 'no-show', 'cancelled'];
  const appointments: Row[] = Array.from({ length: 2 * count }, (_, i) => {
    const day = new Date(
      now.getFullYear(),
      now.getMonth(),
      now.getDate() - 700 + Math.floor(i / 3),
    );
    const patient = patients[(i * 7) % count];
    return {
      id: `a${i}`,
      clinic_id: 'branch-1',
      patient_id: patient.id,
      doctor_id: 'd1',
      date: dayKey(day),
      time: i % 9 === 0 ? null : `${pad(9 + (i % 8))}:${i % 2 ? '30' : '00'}:00`,
      duration_minutes: 30,
      status: statuses[i % statuses.length],
      source: 'walk-in',
      notes: i % 4 === 0 ? 'Root canal' : null,
      checked_in_at: i % 10 === 0 ? day.toISOString() : null,
      created_at: day.toISOString(),
      patients: i % 50 === 0 ? null : { name: patient.name, phone: patient.phone },
    };
  }).reverse();
  const invoices: Row[] = Array.from({ length: count }, (_, i) => {
    const total = 500 + (i % 40) * 125;
    const patient = patients[(i * 3) % count];
    return {
      id: `i${i}`,
      clinic_id: 'root-1',
      patient_id: patient.id,
      invoice_number: i % 17 === 0 ? '' : `INV-${i}`,
      total_amount: i % 23 === 0 ? String(total) : total,
      paid_amount: [total, 0, total / 2, null][i % 4],
      payment_method: i % 3 ? 'UPI' : null,
      status: 'pending',
      work_done: 'Scaling',
      created_at: new Date(now.getTime() - i * 0.6 * DAY_MS).toISOString(),
      patients: i % 40 === 0 ? null : { name: patient.name, phone: patient.phone },
      // Some bills were settled with a discount after issue.
      invoice_discounts:
        i % 7 === 0
          ? [
              {
                id: `d${i}`,
                invoice_id: `i${i}`,
                amount: 100,
                discount_type: 'fixed',
                reason: 'x',
              },
              { id: `e${i}`, invoice_id: `i${i}`, discount_value: 10, discount_type: 'percent' },
            ]
          : [],
    };
  });
  return { patients, appointments, invoices };
}

const whole = wholeLists(12_000);
const counted = fakeDashboardCards(whole, cardPeriods(now));

describe('the dashboard from its lean reads', () => {
  it.each(DASHBOARD_PERIODS.map(({ key }) => key))('has the same four cards for %s', (period) => {
    const figures = cardFigures(counted, period);
    const expected = statFigures(whole, period, now);
    expect({ ...figures, revenue: 0, outstanding: 0 }).toEqual({
      ...expected,
      revenue: 0,
      outstanding: 0,
    });
    expect(figures.revenue).toBeCloseTo(expected.revenue, 6);
    expect(figures.outstanding).toBeCloseTo(expected.outstanding, 6);
    if (period === 'allTime') expect(figures.patients).toBe(12_000);
  });

  const sheets: SheetKind[] = ['patients', 'appointments', 'revenue', 'outstanding'];
  it.each(sheets)(
    'counts the %s sheet as the cards count whole rows, and pages its list as one read',
    (kind) => {
      const bar = kind === 'outstanding' ? '30-60' : '2030-04';
      for (const selection of [
        ...SHEET_PERIODS.map(({ key }) => ({ period: key, bar: null })),
        { period: 'allTime' as const, bar },
      ]) {
        const args = sheetArgs(kind, selection, now);
        const whole_ = fakeDashboardSheet(whole, args, 0, Infinity);
        // The windowed list's pages, read one after the other, are the whole list in order.
        const paged: Row[] = [];
        for (let offset = 0; offset < whole_.figures.listed; offset += SHEET_PAGE) {
          const page = fakeDashboardSheet(whole, args, offset, SHEET_PAGE).rows;
          expect(page.length).toBeLessThanOrEqual(SHEET_PAGE);
          paged.push(...page);
        }
        expect(paged).toEqual(whole_.rows);
        const view = sheetView(kind, whole_.figures, paged, now);
        expect(view.rows).toHaveLength(view.listed);
        if (selection.bar !== null) {
          const point = view.series.find((p) => p.key === bar);
          if (kind === 'patients' || kind === 'appointments')
            expect(view.listed).toBe(point?.value);
          continue;
        }
        // What the server counts for the period is what the cards count over whole rows.
        const cards = statFigures(whole, selection.period, now);
        const f = whole_.figures;
        if (kind === 'patients') expect(f.listed).toBe(cards.patients);
        if (kind === 'appointments') expect(f.listed).toBe(cards.appointments);
        if (kind === 'revenue') expect(f.chosen_paid).toBeCloseTo(cards.revenue, 6);
        if (kind === 'outstanding') expect(f.owed).toBeCloseTo(totalOwed(whole.invoices), 6);
      }
    },
  );

  it("shows the same schedule from today's rows", () => {
    const shown = (rows: Row[]) =>
      todaysAppointments(rows, now).map((row) => [
        row.id,
        row.patient_id,
        schedulePatientName(row),
        scheduleReason(row),
        scheduleTime(row),
        scheduleStatusChip(row),
        reminderUrl(row),
      ]);
    const todays = whole.appointments
      .filter((row) => row.date === dayKey(now))
      .map((row) => project(row, SCHEDULE_COLUMNS));
    expect(todays.length).toBeGreaterThan(0);
    expect(shown(todays)).toEqual(shown(whole.appointments));
  });
});
