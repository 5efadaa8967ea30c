// The calendar reads only the days it shows. These cases serve a clinic of a busy year
// from a fake backend that answers each read by its filters, as the server would, and check
// what the page asks for in each view, going back month by month, on its 15-second reload
// and in the booking form, and what it shows when a read fails. The month view asks the
// server for each day's count and first cards. The reload's timer is faked wherever reads
// are counted, so it fires only when a case moves the clock, however slow the machine.
import { act } from 'react';
import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { busyRanges } from './bookingModel';
import { MONTH_CARDS } from './appointmentsData';
import {
  addMonths,
  calendarTitle,
  markedRange,
  startOfDay,
  teamKey,
  viewRange,
  type Appointment,
} from './calendarModel';
import { renderAppointmentsPage } from './renderAppointmentsPage';
import { sharedFake as fake, type FakeAnswer, type FakeCall } from './fakeBackend';
import { toLocalDateKey } from './slotEngine';
import { RELOAD_INTERVAL_MS } from './useAppointmentsData';

vi.mock('../foundation/backend/backendClient', async () => ({
  backendClient: (await import('./fakeBackend')).sharedFake.client,
}));
vi.mock('../foundation/clinic/useCurrentClinic', () => ({
  useCurrentClinic: () => ({ clinicId: 'c1', rootClinicId: 'c1', loading: false }),
}));
vi.mock('../foundation/permissions/usePermissions', () => ({
  usePermissions: () => ({ permissions: {}, loading: false, can: () => true }),
}));

const DOCTORS = ['Asha', 'Ravi', 'Meera', 'Kiran'].map((name, i) => ({ id: `d${i + 1}`, name }));
const today = startOfDay(new Date());
const todayKey = toLocalDateKey(today);

/** Thirteen months back to a month ahead, Monday to Saturday; a day's count varies with its date. */
function generateClinic(): Appointment[] {
  const rows: Appointment[] = [];
  for (let offset = -400; offset <= 30; offset++) {
    const day = new Date(today.getFullYear(), today.getMonth(), today.getDate() + offset);
    if (day.getDay() === 0) continue;
    const date = toLocalDateKey(day);
    const perDay = 8 + (day.getDate() % 7);
    for (let slot = 0; slot < perDay; slot++) {
      const n = rows.length;
      rows.push({
        id: `a${n}`,
        patient_id: `p${n % 3000}`,
        doctor_id: slot % 9 === 8 ? null : DOCTORS[slot % 4].id,
        date,
        time: `${String(9 + Math.floor(slot / 4)).padStart(2, '0')}:${String((slot % 4) * 15).padStart(2, '0')}`,
        duration_minutes: 15,
        status: offset < 0 ? 'completed' : slot % 3 ? 'pending' : 'confirmed',
        source: slot % 5 ? 'walk-in' : 'online',
        notes: null,
        patients: { name: `Patient ${n % 3000}`, phone: String(9000000000 + (n % 3000)) },
        doctors: null,
      });
    }
  }
  return rows;
}
const clinic = generateClinic();

/** The rows a read's filters select, as the server would answer them. */
function answerRead(call: FakeCall, rows: readonly Appointment[]): FakeAnswer {
  const p = call.params;
  const dates = p.getAll('date');
  const lower = dates.find((d) => d.startsWith('gte.'))?.slice(4) ?? '';
  const upper = dates.find((d) => d.startsWith('lte.'))?.slice(4) ?? '9999-12-31';
  const doctor = p.get('doctor_id');
  const picked = rows.filter(
    (a) =>
      a.date >= lower &&
      a.date <= upper &&
      (!doctor || (doctor === 'is.null' ? a.doctor_id === null : a.doctor_id === doctor.slice(3))),
  );
  if (call.method === 'HEAD') return { headers: { 'Content-Range': `*/${picked.length}` } };
  return { body: picked };
}

/** What `calendar_days` answers: each day's count through the filter and its first cards. */
function answerMonth(call: FakeCall, rows: readonly Appointment[]): FakeAnswer {
  const { p_from, p_to, p_hidden, p_cards } = call.body as {
    p_from: string;
    p_to: string;
    p_hidden: string[];
    p_cards: number;
  };
  const byDay = new Map<string, Appointment[]>();
  for (const a of rows) {
    if (a.date < p_from || a.date > p_to || p_hidden.includes(teamKey(a, DOCTORS))) continue;
    byDay.set(a.date, [...(byDay.get(a.date) ?? []), a]);
  }
  const days = [...byDay.keys()].sort().map((date) => {
    const list = byDay.get(date)!;
    const cards = [...list].sort((a, b) => (a.time ?? '').localeCompare(b.time ?? ''));
    return { date, count: list.length, cards: cards.slice(0, p_cards) };
  });
  return { body: { days } };
}

/** The days of the month as the page draws them: its count and first two cards. */
function monthOf(date: Date, hidden: string[] = []) {
  const days = viewRange(date, 'month');
  return (
    answerMonth(
      { body: { p_from: days.from, p_to: days.to, p_hidden: hidden, p_cards: 2 } } as FakeCall,
      clinic,
    ).body as { days: { date: string; count: number; cards: Appointment[] }[] }
  ).days;
}

type Held = { call: FakeCall; release(): void };
let held: Held[];
let holdAppointments: boolean;
let failing: (call: FakeCall) => boolean;

beforeEach(() => {
  fake.calls.length = 0;
  held = [];
  holdAppointments = false;
  failing = () => false;
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  fake.answer((call) => {
    if (failing(call)) return { status: 500, body: { message: 'database is locked' } };
    if (call.name === 'doctors') return { body: DOCTORS };
    if (call.name === 'clinics') return { body: [{ id: 'c1', slug: 'smile', name: 'Smile' }] };
    const answer =
      call.name === 'rpc/calendar_days'
        ? () => answerMonth(call, clinic)
        : call.name === 'appointments'
          ? () => answerRead(call, clinic)
          : null;
    if (!answer) return undefined;
    if (!holdAppointments || call.method === 'HEAD') return answer();
    return new Promise((resolve) => held.push({ call, release: () => resolve(answer()) }));
  });
});

afterEach(() => {
  vi.useRealTimers();
});

const rowReads = () =>
  fake.calls.filter(
    (c) => c.name === 'appointments' && c.method === 'GET' && !c.params.has('doctor_id'),
  );
const dayReads = () => rowReads().filter((c) => c.params.get('select')?.startsWith('id,'));
const markReads = () => rowReads().filter((c) => c.params.get('select') === 'date,doctor_id');
const monthReads = () => fake.calls.filter((c) => c.name === 'rpc/calendar_days');
const daysOf = (call: FakeCall) => call.params.getAll('date');
const monthDaysOf = (call: FakeCall) => {
  const { p_from, p_to } = call.body as { p_from: string; p_to: string };
  return [p_from, p_to];
};
const headReads = () => fake.calls.filter((c) => c.method === 'HEAD').length;
// Only the reload's interval is faked: the page's other timers and the test's waits run.
const fakeReloadTimer = () => vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
// A month of rows takes jsdom a while to draw on a busy machine.
const loaded = () =>
  waitFor(() => expect(screen.getByRole('button', { name: 'Refresh' })).not.toBeDisabled(), {
    timeout: 15_000,
  });

describe('the days each view reads', () => {
  // Saturday 15 June 2030: its week runs from Sunday the 9th, its month's grid from 26 May.
  const shown = new Date(2030, 5, 15);
  it.each([
    ['day', { from: '2030-06-15', to: '2030-06-15' }],
    ['week', { from: '2030-06-09', to: '2030-06-15' }],
    ['month', { from: '2030-05-26', to: '2030-07-06' }],
  ] as const)('the %s view draws its own days', (view, days) => {
    expect(viewRange(shown, view)).toEqual(days);
  });

  it('the small calendar marks its 42 days', () => {
    expect(markedRange(shown)).toEqual({ from: '2030-05-26', to: '2030-07-06' });
  });

  it('opens on today: reads the day with its cards and the month only for its dots', async () => {
    renderAppointmentsPage();
    await loaded();
    const grid = markedRange(today);
    expect(dayReads().map(daysOf)).toEqual([[`gte.${todayKey}`, `lte.${todayKey}`]]);
    expect(dayReads()[0].params.get('select')).toBe(
      'id,patient_id,doctor_id,date,time,duration_minutes,status,source,notes,' +
        'cancellation_reason,patients(name,phone),doctors(name)',
    );
    expect(markReads().map(daysOf)).toEqual([[`gte.${grid.from}`, `lte.${grid.to}`]]);
    const marked = new Set(
      clinic.filter((a) => a.date >= grid.from && a.date <= grid.to).map((a) => a.date),
    );
    expect(screen.getAllByTestId('day-dot')).toHaveLength(marked.size);
  }, 60_000);
});

describe('going back month by month', () => {
  /** The page in its month view, with the reload's timer faked. */
  async function openMonth() {
    fakeReloadTimer();
    const user = userEvent.setup({ delay: null });
    renderAppointmentsPage();
    await loaded();
    await user.click(screen.getByRole('button', { name: 'Month' }));
    return user;
  }

  /** Each day of the month as drawn: its two cards' patients and "+N more". */
  function expectMonthDrawn(date: Date, hidden: string[] = []) {
    expect(screen.getByRole('heading', { name: calendarTitle(date, 'month') })).toBeVisible();
    for (const { date: day, count, cards } of monthOf(date, hidden)) {
      const cell = within(screen.getByTestId(`month-day-${day}`));
      const drawn = cell.getAllByRole('button').map((b) => b.textContent);
      expect(drawn).toEqual(cards.map((a) => expect.stringContaining(a.patients!.name!)));
      if (count > 2) expect(cell.getByText(`+${count - 2} more`)).toBeVisible();
      else expect(cell.queryByText(/more$/)).toBeNull();
    }
  }

  it('reads each month it reaches, cancels the reads it overtakes and keeps its figures', async () => {
    const user = await openMonth();
    await loaded();
    expectMonthDrawn(today);
    const counts = headReads();
    holdAppointments = true;
    const before = monthReads().length;
    for (let i = 0; i < 12; i++) {
      await user.click(screen.getByRole('button', { name: 'Previous' }));
    }
    const walked = monthReads().slice(before);
    expect(walked.map(monthDaysOf)).toEqual(
      Array.from({ length: 12 }, (_, i) => {
        const days = viewRange(addMonths(today, -(i + 1)), 'month');
        return [days.from, days.to];
      }),
    );
    // Every read but the last was overtaken by a newer one and cancelled.
    expect(walked.map((c) => c.signal?.aborted)).toEqual([...Array(11).fill(true), false]);
    expect(walked.at(-1)!.body).toMatchObject({ p_hidden: [], p_cards: MONTH_CARDS });
    await act(async () => held.at(-1)!.release());
    await loaded();

    expectMonthDrawn(addMonths(today, -12));
    // The month view reads no rows: its days' counts mark the small calendar too.
    expect(rowReads().length).toBe(2);
    expect(markReads().length).toBe(1);
    expect(headReads()).toBe(counts);
  }, 60_000);

  it('reads the month again through a changed filter, counting only those shown', async () => {
    const user = await openMonth();
    await loaded();
    await user.click(screen.getByRole('checkbox', { name: /Asha/ }));
    await loaded();
    expect(monthReads().at(-1)!.body).toMatchObject({ p_hidden: ['d1'] });
    expectMonthDrawn(today, ['d1']);
    const month = viewRange(today, 'month');
    const shownDays = new Set(
      clinic
        .filter((a) => a.date >= month.from && a.date <= month.to && a.doctor_id !== 'd1')
        .map((a) => a.date),
    );
    expect(screen.getAllByTestId('day-dot')).toHaveLength(shownDays.size);
  }, 60_000);

  it('reloads every 15 seconds only the month it shows', async () => {
    const user = await openMonth();
    for (let i = 0; i < 3; i++) {
      await user.click(screen.getByRole('button', { name: 'Previous' }));
    }
    await loaded();
    const before = monthReads().length;
    const counts = headReads();
    await act(async () => {
      vi.advanceTimersByTime(RELOAD_INTERVAL_MS);
    });
    await loaded();
    const days = viewRange(addMonths(today, -3), 'month');
    expect(monthReads().slice(before).map(monthDaysOf)).toEqual([[days.from, days.to]]);
    // The team counts are read again with it, once per doctor and once for "Unassigned".
    expect(headReads() - counts).toBe(DOCTORS.length + 1);
  }, 60_000);
});

describe('a read that fails', () => {
  it.each([
    [
      'the days',
      (c: FakeCall) => c.name === 'appointments' && c.method === 'GET',
      'Could not load the appointments of these days.',
    ],
    ['the doctors', (c: FakeCall) => c.name === 'doctors', 'Could not load the team members.'],
    [
      "the month's days",
      (c: FakeCall) => c.name === 'rpc/calendar_days',
      'Could not load the appointments of these days.',
    ],
  ])('%s: says so and draws nothing of them as empty', async (name, fails, message) => {
    failing = fails;
    const user = userEvent.setup({ delay: null });
    renderAppointmentsPage();
    await loaded();
    if (name.includes('month')) {
      await user.click(screen.getByRole('button', { name: 'Month' }));
      await loaded();
      expect(screen.queryByTestId(/^month-day-/)).toBeNull();
      expect(screen.queryAllByTestId('day-dot')).toHaveLength(0);
    }
    expect(screen.getAllByRole('alert').some((a) => a.textContent?.startsWith(message))).toBe(true);
    if (message.includes('team')) expect(screen.queryByText('Unassigned')).toBeNull();
    else expect(screen.queryByText(/appts$/)).toBeNull();
  });

  it('a count the server could not give is not shown as a number', async () => {
    failing = (c) => c.method === 'HEAD' && c.params.get('doctor_id') === 'eq.d2';
    renderAppointmentsPage();
    await loaded();
    const entry = (name: RegExp) => screen.getByRole('checkbox', { name }).closest('label')!;
    const d1 = clinic.filter((a) => a.doctor_id === 'd1').length;
    expect(entry(/Asha/)).toHaveTextContent(new RegExp(`${d1}$`));
    expect(entry(/Ravi/).textContent).not.toMatch(/\d$/);
  });
});

describe('the booking form', () => {
  it.each([
    ['today', todayKey, [{ from: todayKey, to: null }]],
    ['a later day', '2099-01-01', [{ from: todayKey, to: null }]],
    [
      'a day long past, with the 14 days its next free start is looked for in',
      '2020-03-01',
      [
        { from: '2020-03-01', to: '2020-03-14' },
        { from: todayKey, to: null },
      ],
    ],
  ])('on %s reads the bookings of those days', (_name, chosen, ranges) => {
    expect(busyRanges(chosen, todayKey)).toEqual(ranges);
  });

  it("reads the chosen doctor's bookings from today on and offers none when that fails", async () => {
    const user = userEvent.setup({ delay: null });
    renderAppointmentsPage();
    await loaded();
    await user.click(screen.getByRole('button', { name: 'New' }));
    const form = await screen.findByRole('dialog', { name: 'New Appointment' });
    failing = (c) => c.params.get('doctor_id') === 'eq.d2' && c.method === 'GET';
    await user.selectOptions(within(form).getByLabelText('Doctor'), 'd2');
    expect(await within(form).findByRole('alert')).toHaveTextContent(
      'Could not load the booked times',
    );
    await user.selectOptions(within(form).getByLabelText('Doctor'), 'd1');
    await waitFor(() => expect(within(form).queryByRole('alert')).toBeNull());
    const busy = fake.calls.filter(
      (c) => c.params.get('doctor_id') === 'eq.d1' && c.method === 'GET',
    );
    expect(busy.map((c) => [c.params.getAll('date'), c.params.get('select')])).toEqual([
      [[`gte.${todayKey}`], 'id,doctor_id,date,time,duration_minutes,status,source'],
    ]);
  });
});
