import { describe, expect, it } from 'vitest';
import { cardFigures, cardPeriods, type SheetKind, type SheetSelection } from './dashboardFigures';
import { formatRupeesCompact, formatRupeesWhole, greetingFor } from './dashboardFormat';
import { inPeriod, parseRecordDate, twelveMonths, type DashboardPeriod } from './dashboardPeriods';
import { sheetArgs, sheetView } from './dashboardSheets';
import {
  fakeDashboardCards,
  fakeDashboardSheet,
  statFigures,
  type DashboardLists,
} from './fakeDashboardSheet';
import { reminderUrl, scheduleStatusChip, scheduleTime } from './todaySchedule';

// Saturday 15 June 2030, 10:00 local time.
const now = new Date(2030, 5, 15, 10, 0);
const local = (y: number, m: number, d: number, h = 0, min = 0) =>
  new Date(y, m - 1, d, h, min).toISOString();

describe('inPeriod', () => {
  it.each<[string, Record<string, unknown>, DashboardPeriod, boolean]>([
    ['an appointment today, later than now', { date: '2030-06-15', time: '18:00' }, 'today', true],
    ['an appointment yesterday', { date: '2030-06-14' }, 'today', false],
    ['yesterday in yesterday', { date: '2030-06-14' }, 'yesterday', true],
    ['today in yesterday', { date: '2030-06-15' }, 'yesterday', false],
    ['six days back in the last 7 days', { date: '2030-06-09' }, 'last7days', true],
    ['seven days back in the last 7 days', { date: '2030-06-08' }, 'last7days', false],
    ['tomorrow in the last 7 days', { date: '2030-06-16' }, 'last7days', false],
    ['the first of the month', { created_at: local(2030, 6, 1, 0, 0) }, 'thisMonth', true],
    ['the last instant of May', { created_at: local(2030, 5, 31, 23, 59) }, 'thisMonth', false],
    ['no record date, bounded', { name: 'x' }, 'today', false],
    ['no record date, all time', { name: 'x' }, 'allTime', true],
    ['an unparsable date', { date: 'soon' }, 'thisMonth', false],
    [
      'appointment_date before date',
      { appointment_date: '2030-06-14', date: '2030-06-15' },
      'today',
      false,
    ],
  ])('%s', (_name, row, period, expected) => {
    expect(inPeriod(row, period, now)).toBe(expected);
  });

  it('reads a calendar date as local midnight and a date-time as its instant', () => {
    expect(parseRecordDate('2030-06-15')).toEqual(new Date(2030, 5, 15));
    expect(parseRecordDate('2030-06-15T04:30:00Z')).toEqual(new Date(Date.UTC(2030, 5, 15, 4, 30)));
    expect(parseRecordDate('')).toBeNull();
  });
});

describe('money and greeting', () => {
  it.each([
    [999, '₹999'],
    [999.5, '₹1000'],
    [1000, '₹1K'],
    [2500, '₹2.5K'],
    [99999, '₹100.0K'],
    [100000, '₹1L'],
    [150000, '₹1.5L'],
    [2345678, '₹23.5L'],
  ])('compact %s is %s', (value, text) => {
    expect(formatRupeesCompact(value)).toBe(text);
  });

  it('writes whole rupees in Indian grouping and greets by the hour', () => {
    expect(formatRupeesWhole(1234567.6)).toBe('₹12,34,568');
    expect([11, 12, 16, 17].map(greetingFor)).toEqual([
      'Good morning',
      'Good afternoon',
      'Good afternoon',
      'Good evening',
    ]);
  });
});

const lists: DashboardLists = {
  patients: [
    { id: 'p1', name: 'asha', phone: '9876543210', age: 34, created_at: local(2030, 6, 5) },
    { id: 'p2', name: 'Ravi', phone: '9800000002', created_at: local(2030, 3, 10) },
    { id: 'p3', name: 'Meena', created_at: local(2030, 3, 20) },
    { id: 'p4', name: 'Old', created_at: local(2029, 1, 2) },
  ],
  appointments: [
    {
      id: 'a1',
      date: '2030-06-15',
      time: '18:00:00',
      status: 'pending',
      patients: { name: 'Asha' },
    },
    { id: 'a2', date: '2030-06-10', time: '10:00', status: 'NO_SHOW', notes: 'Cleaning' },
    { id: 'a3', date: '2030-06-01', time: '11:00', status: 'no-show' },
    { id: 'a4', date: '2030-05-20', time: '11:00', status: 'completed' },
    { id: 'a5', date: '2030-07-01', time: '11:00', status: 'no_show' },
  ],
  invoices: [
    // 1000 billed, 400 paid, exactly 30 days old.
    {
      id: 'i1',
      total_amount: 1000,
      paid_amount: 400,
      created_at: new Date(now.getTime() - 30 * 86_400_000).toISOString(),
      invoice_number: 'INV-1',
      patients: { name: 'Asha' },
    },
    {
      id: 'i2',
      total_amount: '500',
      paid_amount: '500',
      created_at: local(2030, 6, 14),
      payment_method: 'UPI',
    },
    { id: 'i3', total_amount: 2000, paid_amount: 0, created_at: local(2030, 2, 1) },
    { id: 'i4', total_amount: 300, paid_amount: 0, created_at: local(2030, 6, 15, 9) },
  ],
};

describe('the cards', () => {
  it.each<[DashboardPeriod, number, number, number]>([
    ['today', 0, 1, 0],
    ['yesterday', 0, 0, 500],
    ['thisMonth', 1, 3, 500],
    ['allTime', 4, 5, 900],
  ])('%s: patients %s, appointments %s, revenue %s; outstanding always 2900', (period, p, a, r) => {
    const expected = { patients: p, appointments: a, revenue: r, outstanding: 600 + 2000 + 300 };
    expect(statFigures(lists, period, now)).toEqual(expected);
    // As the server counts the bounds the page sends for each period.
    expect(cardFigures(fakeDashboardCards(lists, cardPeriods(now)), period)).toEqual(expected);
  });

  it('asks for whole local days, as days for appointments and as instants for the rest', () => {
    const [today, yesterday, week, month, all] = cardPeriods(now);
    expect(today?.days).toEqual(['2030-06-15', '2030-06-16']);
    expect(yesterday?.days).toEqual(['2030-06-14', '2030-06-15']);
    expect(week?.days).toEqual(['2030-06-09', '2030-06-16']);
    expect(month?.days).toEqual(['2030-06-01', '2030-06-16']);
    expect(today?.instants).toEqual([local(2030, 6, 15), local(2030, 6, 16)]);
    expect(all).toBeNull();
  });
});

/** The sheet as drawn from what the server answers for its selection, every page read. */
function served(kind: SheetKind, lists: DashboardLists, selection: SheetSelection, now: Date) {
  const answer = fakeDashboardSheet(lists, sheetArgs(kind, selection, now), 0, Infinity);
  return sheetView(kind, answer.figures, answer.rows, now);
}

describe('sheetView', () => {
  const all = { period: 'allTime' as const, bar: null };

  it('patients: the 30-day figure whatever the period, and the earlier month of a tie', () => {
    const view = served('patients', lists, { period: 'today', bar: null }, now);
    expect(view.subtitle).toBe('0 · +1 in 30 days');
    const march = view.series.find((point) => point.key === '2030-03');
    expect(march?.value).toBe(2);
    const tie = served(
      'patients',
      {
        ...lists,
        patients: [...lists.patients, { id: 'p5', name: 'Z', created_at: local(2030, 6, 1) }],
      },
      all,
      now,
    );
    expect(tie.summary).toBe(`5 patients registered, most in ${march?.label} with 2.`);
    expect(view.rows).toEqual([]);
    expect(served('patients', lists, all, now).rows[0]).toEqual({
      id: 'p1',
      title: 'asha',
      initial: 'A',
      detail: '9876543210 · 34',
    });
  });

  it('appointments: no-shows in any case or with a hyphen, among those that should have happened', () => {
    const view = served('appointments', lists, all, now);
    expect(view.summary).toBe(
      '5 appointments booked. Of the 4 that should have been attended, 2 did not show, which is 50%.',
    );
    expect(view.rows.map((row) => row.id)).toEqual(['a5', 'a1', 'a2', 'a3', 'a4']);
    expect(view.rows[1]).toMatchObject({ title: 'Asha', detail: '18:00' });
    expect(view.rows[2]).toMatchObject({ title: 'Unknown', detail: '10:00 · Cleaning' });
    const may = served('appointments', lists, { period: 'allTime', bar: '2030-05' }, now);
    expect(may.rows.map((row) => row.id)).toEqual(['a4']);
  });

  it('revenue: paid of invoices made in the period, whenever paid, and the summary', () => {
    const view = served('revenue', lists, { period: 'thisMonth', bar: null }, now);
    expect(view.subtitle).toBe('₹500 · of ₹800 billed');
    expect(view.rows).toEqual([
      { id: 'i2', title: 'Patient', detail: 'Invoice · UPI', amount: '₹500' },
    ]);
    const june = served('revenue', lists, all, now).series.find((p) => p.key === '2030-06');
    expect(served('revenue', lists, all, now).summary).toBe(
      `₹900 came in across 2 active periods, the strongest being ${june?.label} at ₹500. Against ₹3,800 billed, ₹2,900 still to be collected.`,
    );
    expect(served('revenue', { ...lists, invoices: [] }, all, now).summary).toBe(
      'No payments collected yet.',
    );
  });

  it('outstanding: 30 days old falls in "30 to 60" and counts as older than 30 days', () => {
    expect(served('outstanding', lists, all, now).series.map((p) => [p.key, p.value])).toEqual([
      ['u30', 300],
      ['30-60', 600],
      ['60-90', 0],
      ['o90', 2000],
    ]);
    const view = served('outstanding', lists, all, now);
    expect(view.subtitle).toBe('₹2.9K · 3 unpaid');
    expect(view.summary).toBe(
      '₹2,900 is owed across 3 invoices. ₹2,600 of that is more than 30 days old.',
    );
    expect(view.rows.map((row) => row.amount)).toEqual(['₹2,000', '₹600', '₹300']);
    expect(view.rows[1]).toMatchObject({ title: 'Asha', detail: 'INV-1 · 30 days old' });
    const bucket = served('outstanding', lists, { period: 'allTime', bar: '30-60' }, now);
    expect(bucket.rows.map((row) => row.id)).toEqual(['i1']);
    expect(
      served('outstanding', { ...lists, invoices: [lists.invoices[1]] }, all, now).summary,
    ).toBe('Nothing outstanding — all invoices are settled.');
  });

  it('outstanding: a bill settled by a discount owes nothing, on the card and in the sheet', () => {
    const settled = {
      id: 'settled',
      created_at: '2030-06-01T10:00:00Z',
      total_amount: 500,
      paid_amount: 0,
      invoice_discounts: [{ amount: 500, discount_type: 'fixed' }],
    };
    const withSettled = { ...lists, invoices: [...lists.invoices, settled] };
    expect(statFigures(withSettled, 'allTime', now).outstanding).toBe(2900);
    const view = served('outstanding', withSettled, all, now);
    expect(view.subtitle).toBe('₹2.9K · 3 unpaid');
    expect(view.rows.map((row) => row.id)).not.toContain('settled');
  });

  it('keeps twelve months ending with the current one', () => {
    const { months, end } = twelveMonths(now);
    expect(months).toHaveLength(12);
    expect(months[0].key).toBe('2029-07');
    expect(months[11].key).toBe('2030-06');
    expect(end).toEqual(new Date(2030, 6, 1));
  });
});

describe('schedule rows', () => {
  it('reads the time, the status chip and the reminder link', () => {
    expect(scheduleTime({ appointment_time: '09:30:00' })).toBe('09:30');
    expect(scheduleTime({})).toBeNull();
    expect(scheduleStatusChip({ status: 'CONFIRMED' })).toBe('Confirmed');
    expect(scheduleStatusChip({ status: 'pending', checked_in_at: 'x' })).toBe('Checked In');
    expect(scheduleStatusChip({ status: 'no_show' })).toBe('no_show');
    expect(scheduleStatusChip({})).toBe('Scheduled');
    const url = reminderUrl({
      date: '2030-06-15',
      time: '18:00',
      patients: { name: 'Asha', phone: '98765 43210' },
    });
    expect(url).toBe(
      `https://wa.me/919876543210?text=${encodeURIComponent('Hi Asha, this is a reminder for your appointment on 2030-06-15 at 18:00. See you soon!')}`,
    );
    expect(reminderUrl({ patients: { phone: '919876543210' } })).toMatch(
      /^https:\/\/wa\.me\/919876543210\?/,
    );
    expect(reminderUrl({ patients: { phone: '9123456789' } })).toMatch(
      /^https:\/\/wa\.me\/919123456789\?/,
    );
    expect(reminderUrl({ patients: { name: 'x' } })).toBeNull();
  });
});
