import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PublicBookingPage } from './PublicBookingPage';
import { COUPON_CHECK_DELAY_MS } from './publicBooking/useCouponCheck';
import { formatPickerDay } from './publicBooking/bookingCalendar';
import { toLocalDateKey } from './slotEngine';

type Answer = { data: unknown; error: { message: string } | null };
const backend = vi.hoisted(() => ({
  answers: {} as Record<string, (args: Record<string, unknown>) => Answer>,
  rpc: [] as { name: string; args: Record<string, unknown> }[],
  sends: [] as Record<string, unknown>[],
}));

vi.mock('../foundation/backend/backendClient', () => ({
  backendClient: {
    rpc: async (name: string, args: Record<string, unknown>) => {
      backend.rpc.push({ name, args });
      return backend.answers[name]?.(args) ?? { data: null, error: null };
    },
    functions: {
      invoke: async (_name: string, options: { body: Record<string, unknown> }) => {
        backend.sends.push(options.body);
        return { data: { ok: true }, error: null };
      },
    },
  },
}));

const ok = (data: unknown): Answer => ({ data, error: null });
const openEveryDay = Object.fromEntries(
  ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'].map((day) => [
    day,
    { open: '09:00', close: '11:00', closed: false },
  ]),
);
const clinicRow = {
  clinic_id: 'c1',
  clinic_name: 'Smile Dental',
  tagline: 'Gentle care',
  phone: '9800000001',
  logo_url: null,
  operating_hours: openEveryDay,
  doctor_count: 1,
};
const campaignRow = {
  campaign_id: 'k1',
  name: 'Privilege Card',
  description: 'For our members',
  valid_until: null,
  offers: [
    { id: 'o1', label: 'Free scaling' },
    { id: 'o2', label: '10% off fillings' },
  ],
};

// The page's clock is fixed, so the chosen day is always ahead of "today", on any date and
// in any time zone: a day of next month, inside the picker after one step.
const TODAY = new Date(2030, 0, 10, 8, 0);
const nextMonth = new Date(TODAY.getFullYear(), TODAY.getMonth() + 1, 15);
const dayKey = toLocalDateKey(nextMonth);
const calls = (name: string) => backend.rpc.filter((call) => call.name === name);

/** Lets the backend's answers arrive and runs the timers due within `ms`, with React's updates. */
const settle = (ms = 0) => act(() => vi.advanceTimersByTimeAsync(ms));

// The clock only moves when a test moves it: the coupon check's pause after typing runs
// exactly when asked, however slowly the keystrokes arrive.
const setupUser = () => userEvent.setup({ delay: null });

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

beforeEach(() => {
  vi.useFakeTimers({ now: TODAY });
  // Testing Library ends each user action with a zero-delay timer, which it runs itself
  // only where it finds Jest's clock; this hands it the fake clock.
  vi.stubGlobal('jest', { advanceTimersByTime: (ms: number) => vi.advanceTimersByTime(ms) });
  backend.rpc = [];
  backend.sends = [];
  backend.answers = {
    get_clinic_booking_info: () => ok([clinicRow]),
    get_clinic_booking_color: () => ok('#7a1f3d'),
    get_clinic_booking_logo: () => ok('  '),
    get_active_offer_campaign: () => ok([campaignRow]),
    get_clinic_booking_alert_phone: () => ok(' 9800000001 '),
    get_public_busy_slots: () => ok([{ appt_time: '09:30:00', duration_minutes: 30 }]),
    check_privilege_coupon: (args) =>
      ok([
        args.p_code === 'PC-12345'
          ? { valid: true, reason: null }
          : { valid: false, reason: 'This code has already been used.' },
      ]),
    create_public_booking: () => ok({ appointment_id: 'a1' }),
    redeem_privilege_coupon: () => ok(true),
  };
});

async function fillPatient(user: ReturnType<typeof userEvent.setup>) {
  await settle();
  screen.getByRole('heading', { name: 'Smile Dental' });
  await user.type(screen.getByLabelText('Full Name *'), 'Asha Rao');
  await user.type(screen.getByLabelText('Age *'), '34');
  await user.selectOptions(screen.getByLabelText('Gender'), 'Female');
  await user.type(screen.getByLabelText('WhatsApp Number *'), '98765-43210 ext');
}

async function chooseDay(user: ReturnType<typeof userEvent.setup>) {
  await user.click(screen.getByRole('button', { name: 'Select a date' }));
  await user.click(screen.getByRole('button', { name: 'Next month' }));
  await user.click(screen.getByRole('button', { name: formatPickerDay(nextMonth) }));
}

describe('PublicBookingPage', () => {
  it('shows only the inactive-link message for a slug of no clinic', async () => {
    backend.answers.get_clinic_booking_info = () => ok([]);
    render(<PublicBookingPage slug="nobody" />);
    await settle();
    expect(
      screen.getByText(
        'This booking link is no longer active. Please contact the clinic directly.',
      ),
    ).toBeInTheDocument();
    expect(screen.queryByText('Book an Appointment')).not.toBeInTheDocument();
    expect(calls('get_clinic_booking_info')[0].args).toEqual({ p_slug: 'nobody' });
  });

  it('books with a coupon: free times, the checked code, the notes, the redeem and the messages', async () => {
    const user = setupUser();
    render(<PublicBookingPage slug="smile" />);
    await fillPatient(user);
    expect(screen.getByLabelText('WhatsApp Number *')).toHaveValue('9876543210');
    expect(screen.getByText('Pick a date to see available times.')).toBeInTheDocument();
    await chooseDay(user);

    // One doctor and 09:30 taken: 09:00, 10:00 and 10:30 remain.
    await settle();
    screen.getByRole('button', { name: '09:00' });
    expect(screen.queryByRole('button', { name: '09:30' })).not.toBeInTheDocument();
    expect(calls('get_public_busy_slots')[0].args).toEqual({ p_clinic_id: 'c1', p_date: dayKey });
    await user.click(screen.getByRole('button', { name: /Next Available/ }));
    expect(screen.getByRole('button', { name: '09:00' })).toHaveAttribute('aria-pressed', 'true');

    await user.click(screen.getByLabelText('I have a Privilege Card code'));
    expect(screen.getByText('For our members')).toBeInTheDocument();
    await user.type(screen.getByLabelText('Coupon Code'), 'pc-12345');
    expect(screen.getByLabelText('Coupon Code')).toHaveValue('PC-12345');
    expect(screen.getByRole('status', { name: 'Checking code' })).toBeInTheDocument();
    await settle(COUPON_CHECK_DELAY_MS);
    screen.getByText('Code applied — offers below.');
    expect(calls('check_privilege_coupon')).toEqual([
      { name: 'check_privilege_coupon', args: { p_slug: 'smile', p_code: 'PC-12345' } },
    ]);
    expect(screen.getByText('Free scaling')).toBeInTheDocument();

    await user.type(screen.getByLabelText('Reason for Visit'), 'Tooth ache');
    await user.click(screen.getByRole('button', { name: 'Book Appointment' }));
    await settle();
    const dialog = screen.getByRole('dialog', { name: 'Appointment Requested!' });
    expect(within(dialog).getByText(/Thanks for booking with Smile Dental\./)).toBeInTheDocument();

    expect(calls('create_public_booking')[0].args).toEqual({
      p_clinic_id: 'c1',
      p_name: 'Asha Rao',
      p_phone: '9876543210',
      p_age: 34,
      p_gender: 'Female',
      p_date: dayKey,
      p_time: '09:00',
      p_duration_minutes: 30,
      p_notes: 'Tooth ache | Privilege Card PC-12345: Free scaling, 10% off fillings',
    });
    expect(calls('redeem_privilege_coupon')[0].args).toEqual({
      p_slug: 'smile',
      p_code: 'PC-12345',
      p_name: 'Asha Rao',
      p_phone: '9876543210',
    });
    // The alert phone equals the clinic's phone: one alert, not two.
    expect(backend.sends).toHaveLength(2);
    expect(backend.sends.map((s) => [s.eventKey, s.recipientPhone])).toEqual([
      ['appointment_booked', '9876543210'],
      ['new_online_booking_alert', '9800000001'],
    ]);
    expect((backend.sends[1].variables as Record<string, string>).privilege_note).toBe(
      'Privilege Card PC-12345',
    );

    await user.click(within(dialog).getByRole('button', { name: 'Book Another Appointment' }));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    expect(screen.getByLabelText('Full Name *')).toHaveValue('Asha Rao');
    expect(screen.getByLabelText('I have a Privilege Card code')).not.toBeChecked();
    expect(screen.getByRole('button', { name: '09:00' })).toHaveAttribute('aria-pressed', 'false');
    expect(calls('get_public_busy_slots')).toHaveLength(1);
  });

  it('shows each problem beside its field and drops it as soon as the field is right', async () => {
    const user = setupUser();
    render(<PublicBookingPage slug="smile" />);
    await settle();
    await user.type(screen.getByLabelText('Full Name *'), 'Asha Rao');
    await user.type(screen.getByLabelText('Age *'), '34');
    await user.type(screen.getByLabelText(/WhatsApp Number/), '98765');
    await user.click(screen.getByRole('button', { name: 'Book Appointment' }));
    expect(screen.getByLabelText(/WhatsApp Number/)).toHaveAccessibleDescription(
      'Please enter a valid 10-digit WhatsApp number.',
    );
    expect(screen.getByText('Please select a date.')).toBeInTheDocument();
    await user.type(screen.getByLabelText(/WhatsApp Number/), '43210');
    expect(screen.queryByText(/valid 10-digit WhatsApp number/)).not.toBeInTheDocument();
    expect(screen.getByText('Please select a date.')).toBeInTheDocument();
    expect(calls('create_public_booking')).toHaveLength(0);
  });

  it('never checks a three-character code and refuses to book with it', async () => {
    const user = setupUser();
    render(<PublicBookingPage slug="smile" />);
    await fillPatient(user);
    await chooseDay(user);
    await settle();
    await user.click(screen.getByRole('button', { name: '10:00' }));
    await user.click(screen.getByLabelText('I have a Privilege Card code'));
    await user.type(screen.getByLabelText('Coupon Code'), 'ABCD');
    await user.type(screen.getByLabelText('Coupon Code'), '{Backspace}');
    expect(screen.queryByRole('status', { name: 'Checking code' })).not.toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Book Appointment' }));
    expect(screen.getByRole('alert')).toHaveTextContent(
      'Enter a valid privilege card code before booking.',
    );
    await settle(COUPON_CHECK_DELAY_MS + 100);
    expect(calls('check_privilege_coupon')).toHaveLength(0);
    expect(calls('create_public_booking')).toHaveLength(0);
  });

  it('shows an invalid code with its reason, and a failed check as "Code not found."', async () => {
    const user = setupUser();
    render(<PublicBookingPage slug="smile" />);
    await settle();
    screen.getByRole('heading', { name: 'Smile Dental' });
    await user.click(screen.getByLabelText('I have a Privilege Card code'));
    await user.type(screen.getByLabelText('Coupon Code'), 'PC-99999');
    await settle(COUPON_CHECK_DELAY_MS);
    expect(screen.getByText('This code has already been used.')).toBeInTheDocument();
    backend.answers.check_privilege_coupon = () => ({ data: null, error: { message: 'boom' } });
    await user.type(screen.getByLabelText('Coupon Code'), '9');
    await settle(COUPON_CHECK_DELAY_MS);
    expect(screen.getByText('Code not found.')).toBeInTheDocument();
  });

  it('names a closed day without asking for busy times, and keeps the form on a refused booking', async () => {
    const closedSunday = { ...openEveryDay, Sunday: { closed: true } };
    backend.answers.get_clinic_booking_info = () =>
      ok([{ ...clinicRow, operating_hours: closedSunday }]);
    backend.answers.create_public_booking = () => ({
      data: null,
      error: { message: 'This time is no longer available. Please pick another time.' },
    });
    const user = setupUser();
    render(<PublicBookingPage slug="smile" />);
    await fillPatient(user);
    await user.click(screen.getByRole('button', { name: 'Select a date' }));
    await user.click(screen.getByRole('button', { name: 'Next month' }));
    const sunday = new Date(nextMonth.getFullYear(), nextMonth.getMonth(), 1);
    sunday.setDate(1 + ((7 - sunday.getDay()) % 7));
    await user.click(screen.getByRole('button', { name: formatPickerDay(sunday) }));
    expect(screen.getByText('Clinic is closed on this day.')).toBeInTheDocument();
    expect(calls('get_public_busy_slots')).toHaveLength(0);

    await user.click(screen.getByRole('button', { name: /, / }));
    await user.click(screen.getByRole('button', { name: 'Next month' }));
    await user.click(screen.getByRole('button', { name: formatPickerDay(nextMonth) }));
    await settle();
    await user.click(screen.getByRole('button', { name: '10:30' }));
    await user.click(screen.getByRole('button', { name: 'Book Appointment' }));
    await settle();
    expect(screen.getByRole('alert')).toHaveTextContent(
      'This time is no longer available. Please pick another time.',
    );
    expect(screen.getByLabelText('Full Name *')).toHaveValue('Asha Rao');
    expect(backend.sends).toHaveLength(0);
  });
});
