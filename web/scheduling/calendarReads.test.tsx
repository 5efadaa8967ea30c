// The calendar reads only the days it shows. These cases serve a clinic of a busy year
// from a fake backend that answers each read by its filters, as the server would, and check
// what the page asks for in each view, going back month by month, on its 15-second reload
// and in the booking form, and what it shows when a read fails.
import { act } from 'react';
import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { busyRanges } from './bookingModel';
import {
  addMonths,
  calendarTitle,
  markedRange,
  startOfDay,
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
    if (call.name !== 'appointments') return undefined;
    if (!holdAppointments || call.method === 'HEAD') return answerRead(call, clinic);
    return new Promise((resolve) =>
      held.push({ call, release: () => resolve(answerRead(call, clinic)) }),
    );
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
const daysOf = (call: FakeCall) => call.params.getAll('date');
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
  });
});

describe('going back month by month', () => {
  it('reads each month it reaches, cancels the reads it overtakes and keeps its figures', async () => {
    const user = userEvent.setup({ delay: null });
    renderAppointmentsPage();
    await loaded();
    await user.click(screen.getByRole('button', { name: 'Month' }));
    await loaded();
    const counts = fake.calls.filter((c) => c.method === 'HEAD').length;
    holdAppointments = true;
    const before = dayReads().length;
    for (let i = 0; i < 12; i++) {
      await user.click(screen.getByRole('button', { name: 'Previous' }));
    }
    // On a slow machine the 15-second reload may read a month a second time.
    const walked = dayReads().slice(before);
    const ranges = walked.map(daysOf).filter((days, i, all) => `${days}` !== `${all[i - 1]}`);
    expect(ranges).toEqual(
      Array.from({ length: 12 }, (_, i) => {
        const days = viewRange(addMonths(today, -(i + 1)), 'month');
        return [`gte.${days.from}`, `lte.${days.to}`];
      }),
    );
    // Every read but the last was overtaken by a newer one and cancelled.
    expect(walked.map((c) => c.signal?.aborted)).toEqual([
      ...Array(walked.length - 1).fill(true),
      false,
    ]);
    await act(async () => held.at(-1)!.release());
    await loaded();

    const month = addMonths(today, -12);
    expect(screen.getByRole('heading', { name: calendarTitle(month, 'month') })).toBeVisible();
    const days = viewRange(month, 'month');
    for (const day of new Set(
      clinic.filter((a) => a.date >= days.from && a.date <= days.to).map((a) => a.date),
    )) {
      const count = clinic.filter((a) => a.date === day).length;
      expect(
        within(screen.getByTestId(`month-day-${day}`)).getByText(`+${count - 2} more`),
      ).toBeVisible();
    }
    // The month view's own rows mark the small calendar; the team counts were not read again.
    expect(markReads().length).toBe(1);
    expect(fake.calls.filter((c) => c.method === 'HEAD').length).toBe(counts);
  }, 60_000);

  it('reloads every 15 seconds only the month it shows', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const user = userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
    renderAppointmentsPage();
    await loaded();
    await user.click(screen.getByRole('button', { name: 'Month' }));
    for (let i = 0; i < 3; i++) {
      await user.click(screen.getByRole('button', { name: 'Previous' }));
    }
    await loaded();
    const before = dayReads().length;
    await act(async () => {
      vi.advanceTimersByTime(RELOAD_INTERVAL_MS);
    });
    await loaded();
    const days = viewRange(addMonths(today, -3), 'month');
    expect(dayReads().slice(before).map(daysOf)).toEqual([[`gte.${days.from}`, `lte.${days.to}`]]);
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
  ])('%s: says so and draws nothing of them as empty', async (_name, fails, message) => {
    failing = fails;
    renderAppointmentsPage();
    await loaded();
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
