import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ConfirmProvider } from '../foundation/ui/ConfirmProvider';
import { ToastProvider } from '../foundation/ui/ToastProvider';
import { DoctorsPage } from './DoctorsPage';
import { renderAppointmentsPage } from './renderAppointmentsPage';
import { sharedFake as fake, type FakeCall } from './fakeBackend';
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

type Rows = Record<string, unknown>[];
let tables: Record<string, Rows>;

function serveTables(
  override?: (call: FakeCall) => { status?: number; body?: unknown } | undefined,
) {
  fake.answer((call) => {
    const special = override?.(call);
    if (special) return special;
    if (call.method === 'GET' && call.kind === 'rest') return { body: tables[call.name] ?? [] };
    if (call.method === 'PATCH') return { status: 204 };
    return undefined;
  });
}

const today = toLocalDateKey(new Date());

beforeEach(() => {
  fake.calls.length = 0;
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  tables = {
    doctors: [
      { id: 'd1', name: 'Asha', phone: '9111111111' },
      { id: 'd2', name: 'Ravi', phone: null },
    ],
    appointments: [
      {
        id: 'a1',
        patient_id: 'p1',
        doctor_id: 'd1',
        date: today,
        time: '23:00',
        duration_minutes: 30,
        status: 'pending',
        source: 'walk-in',
        notes: null,
        patients: { name: 'Meera', phone: '9876543210' },
        doctors: { name: 'Asha' },
      },
      {
        id: 'a2',
        patient_id: 'p2',
        doctor_id: 'd2',
        date: today,
        time: '22:00',
        duration_minutes: 60,
        status: 'confirmed',
        source: 'walk-in',
        notes: null,
        patients: { name: 'Kiran', phone: '9222222222' },
        doctors: { name: 'Ravi' },
      },
    ],
    clinic_settings: [{ clinic_name: 'Smile', phone: '9000000000' }],
    clinics: [{ id: 'c1', slug: 'smile', name: 'Smile' }],
    patients: [
      { id: 'p1', name: 'Meera', phone: '9876543210', age: 30, gender: 'female', city: 'Pune' },
    ],
  };
  serveTables();
});

/** The calendar with a new booking's form open and `name` typed as the patient's name. */
async function typeNewPatientName(name: string) {
  const user = userEvent.setup({ delay: null });
  renderAppointmentsPage();
  await screen.findAllByText('Meera');
  await user.click(screen.getByRole('button', { name: 'New' }));
  const form = await screen.findByRole('dialog', { name: 'New Appointment' });
  await user.type(within(form).getByLabelText('Patient Name'), name);
  return { user, form };
}

describe('AppointmentsPage', () => {
  it('reads its rows and settings and listens to changes by clinic', async () => {
    const channel = vi.spyOn(fake.client, 'channel');
    renderAppointmentsPage();
    await screen.findByText('Meera');
    expect(channel).toHaveBeenCalledWith('appointments-page:appointments');
    expect(channel.mock.results[0].value.changes[0].spec).toEqual({
      event: '*',
      schema: 'public',
      table: 'appointments',
      filter: 'clinic_id=eq.c1',
    });
    const read = (name: string) => fake.calls.find((c) => c.method === 'GET' && c.name === name)!;
    expect(read('appointments').params.get('clinic_id')).toBe('eq.c1');
    expect(read('appointments').params.get('select')).toBe(
      'id,patient_id,doctor_id,date,time,duration_minutes,status,source,notes,' +
        'cancellation_reason,patients(name,phone),doctors(name)',
    );
    expect(read('doctors').params.get('order')).toBe('name.asc');
    expect(read('clinic_settings').params.get('clinic_id')).toBe('eq.c1');
  });

  it('confirms a pending appointment from its popover', async () => {
    const user = userEvent.setup({ delay: null });
    renderAppointmentsPage();
    await user.click(await screen.findByText('Meera'));
    const card = await screen.findByRole('dialog', { name: 'Meera' });
    await user.click(within(card).getByRole('button', { name: 'Confirmed' }));
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Meera' })).toBeNull());
    const patch = fake.writes('appointments')[0];
    expect(patch.params.get('id')).toBe('eq.a1');
    expect(patch.body).toEqual({ status: 'confirmed' });
    await waitFor(() =>
      expect(fake.messages().map((m) => m.eventKey)).toEqual(['appointment_confirmed']),
    );
  });

  it.each([
    {
      what: 'a typed city keeps the stored age and gender',
      record: { age: 41, gender: 'male', city: null, address: null },
      city: 'Pune',
      written: { age: 41, gender: 'male', city: 'Pune' },
    },
    {
      what: 'an address without a city gives its last part as the city',
      record: { age: null, gender: 'female', city: null, address: '4 Lake Rd, Mysuru' },
      city: '',
      written: { age: null, gender: 'female', city: 'Mysuru' },
    },
  ])('closing the popover: $what', async ({ record, city, written }) => {
    tables.patients = [{ id: 'p2', name: 'Kiran', phone: '9222222222', ...record }];
    const user = userEvent.setup({ delay: null });
    renderAppointmentsPage();
    await user.click(await screen.findByText('Kiran'));
    const card = await screen.findByRole('dialog', { name: 'Kiran' });
    await within(card).findByText('Ask Kiran for their age, gender, city');
    if (city) await user.type(within(card).getByLabelText('City'), city);
    await user.keyboard('{Escape}');
    await waitFor(() => expect(fake.writes('patients')).toHaveLength(1));
    expect(fake.writes('patients')[0].params.get('id')).toBe('eq.p2');
    expect(fake.writes('patients')[0].body).toEqual(written);
  });

  it('a failed status write shows an error toast and keeps the card', async () => {
    serveTables((call) =>
      call.method === 'PATCH' && call.name === 'appointments'
        ? { status: 403, body: { message: 'Not allowed.' } }
        : undefined,
    );
    const user = userEvent.setup({ delay: null });
    renderAppointmentsPage();
    await user.click(await screen.findByText('Meera'));
    const card = await screen.findByRole('dialog', { name: 'Meera' });
    await user.click(within(card).getByRole('button', { name: 'No show' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Could not mark a no-show: Not allowed.',
    );
    expect(screen.getByRole('dialog', { name: 'Meera' })).toBeInTheDocument();
  });

  it('cancels with a reason', async () => {
    const user = userEvent.setup({ delay: null });
    renderAppointmentsPage();
    await user.click(await screen.findByText('Kiran'));
    const card = await screen.findByRole('dialog', { name: 'Kiran' });
    await user.click(within(card).getByRole('button', { name: 'Cancel' }));
    expect(within(card).getByText('Cancel this appointment')).toBeInTheDocument();
    await user.type(within(card).getByPlaceholderText('Patient rang to rearrange'), ' Away ');
    await user.click(within(card).getByRole('button', { name: 'Cancel appointment' }));
    await waitFor(() => expect(fake.writes('appointments')).toHaveLength(1));
    expect(fake.writes('appointments')[0].body).toEqual({
      status: 'cancelled',
      cancellation_reason: 'Away',
    });
  });

  it('keeps a hidden doctor hidden over the 15-second reload', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      const user = userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
      renderAppointmentsPage();
      await screen.findByText('Kiran');
      await user.click(await screen.findByRole('checkbox', { name: /Dr\. Ravi/ }));
      expect(screen.queryByText('Kiran')).toBeNull();
      const reads = () =>
        fake.calls.filter(
          (c) =>
            c.method === 'GET' &&
            c.name === 'appointments' &&
            c.params.get('select')?.startsWith('id,'),
        ).length;
      const before = reads();
      await act(async () => {
        vi.advanceTimersByTime(RELOAD_INTERVAL_MS);
      });
      await waitFor(() => expect(reads()).toBe(before + 1));
      expect(screen.queryByText('Kiran')).toBeNull();
      expect(screen.getByText('Meera')).toBeInTheDocument();
    } finally {
      vi.useRealTimers();
    }
  });

  it('drops the answer of a load that a newer load has overtaken', async () => {
    const answers: ((rows: Rows) => void)[] = [];
    fake.answer((call) => {
      if (call.method === 'GET' && call.name === 'appointments') return undefined;
      if (call.method === 'GET') return { body: tables[call.name] ?? [] };
      return undefined;
    });
    // Hold every read of the day's appointments (not the month's dots nor the team counts)
    // until the test releases it.
    const heldFetch = fake.client.from.bind(fake.client);
    const spy = vi.spyOn(fake.client, 'from').mockImplementation((table: string) => {
      const query = heldFetch(table);
      if (table !== 'appointments') return query;
      const original = query.then.bind(query);
      return Object.assign(query, {
        then: (ok: (v: unknown) => unknown, bad: (e: unknown) => unknown) =>
          (query as unknown as { headOnly: boolean }).headOnly ||
          (query as unknown as { columns: string }).columns === 'date,doctor_id'
            ? original(ok, bad)
            : new Promise<Rows>((resolve) => answers.push(resolve)).then((rows) =>
                original((r) => ok({ ...r, data: rows }), bad),
              ),
      });
    });
    vi.useFakeTimers({ shouldAdvanceTime: true });
    renderAppointmentsPage();
    await waitFor(() => expect(answers).toHaveLength(1));
    // The timer's load starts while the first is still on its way.
    await act(async () => {
      vi.advanceTimersByTime(RELOAD_INTERVAL_MS);
    });
    await waitFor(() => expect(answers).toHaveLength(2));
    vi.useRealTimers();
    const [older, newer] = answers;
    await act(async () => newer([tables.appointments[0]]));
    await screen.findByText('Meera');
    await act(async () => older([tables.appointments[1]]));
    expect(screen.queryByText('Kiran')).toBeNull();
    expect(screen.getByText('Meera')).toBeInTheDocument();
    spy.mockRestore();
  });

  it('copies the booking link, or shows it when the clipboard refuses', async () => {
    const user = userEvent.setup({ delay: null });
    const writeText = vi.fn().mockRejectedValueOnce(new Error('denied'));
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    renderAppointmentsPage();
    await screen.findByText('Meera');
    await user.click(screen.getByRole('button', { name: 'Booking Link' }));
    const link = `${window.location.origin}/book/smile`;
    expect(await screen.findByRole('alert')).toHaveTextContent(
      `Could not copy automatically. Your booking link: ${link}`,
    );
    await user.click(screen.getByRole('button', { name: 'Booking Link' }));
    expect(await screen.findByRole('button', { name: 'Link Copied!' })).toBeInTheDocument();
    expect(writeText).toHaveBeenLastCalledWith(link);
  });

  it('Escape puts away the suggestions, then the date picker, before the booking form', async () => {
    const { user, form } = await typeNewPatientName('Mee');
    expect(await within(form).findByRole('button', { name: /9876543210/ })).toBeInTheDocument();
    await user.keyboard('{Escape}');
    expect(within(form).queryByRole('button', { name: /9876543210/ })).toBeNull();
    expect(within(form).getByLabelText('Patient Name')).toHaveValue('Mee');

    const date = within(form).getByRole('button', { name: /^Date/ });
    await user.click(date);
    expect(date).toHaveAttribute('aria-expanded', 'true');
    await user.keyboard('{Escape}');
    expect(date).toHaveAttribute('aria-expanded', 'false');
    expect(screen.getByRole('dialog', { name: 'New Appointment' })).toBeInTheDocument();
    expect(within(form).getByLabelText('Patient Name')).toHaveValue('Mee');

    await user.keyboard('{Escape}');
    expect(screen.queryByRole('dialog', { name: 'New Appointment' })).toBeNull();
  });

  it('says a failed patient search in the booking form with Try again, never as no suggestions', async () => {
    let down = true;
    serveTables((call) =>
      down && call.name === 'patients' && call.params.has('or')
        ? { status: 500, body: { message: 'database is locked' } }
        : undefined,
    );
    const { user, form } = await typeNewPatientName('Mee');
    expect(await within(form).findByRole('alert')).toHaveTextContent(
      'Could not search patients: database is locked',
    );
    expect(within(form).queryByRole('button', { name: /9876543210/ })).toBeNull();
    down = false;
    await user.click(within(form).getByRole('button', { name: 'Try again' }));
    await user.click(await within(form).findByRole('button', { name: /9876543210/ }));
    expect(within(form).getByLabelText('WhatsApp Number')).toHaveValue('9876543210');
    expect(within(form).queryByText(/Could not search patients/)).toBeNull();
    expect(fake.writes('patients')).toEqual([]);
  });

  it('the booking form offers free starts and hides taken ones', async () => {
    tables.appointments = [];
    const user = userEvent.setup({ delay: null });
    renderAppointmentsPage();
    await screen.findByText('No appointments', { exact: false }).catch(() => undefined);
    await user.click(screen.getByRole('button', { name: 'New' }));
    const form = await screen.findByRole('dialog', { name: 'New Appointment' });
    expect(
      within(form).getByText('Select a doctor first to see available times.'),
    ).toBeInTheDocument();
    await user.selectOptions(within(form).getByLabelText('Doctor'), 'd1');
    const tomorrow = new Date();
    tomorrow.setDate(tomorrow.getDate() + 1);
    await user.click(within(form).getByRole('button', { name: /^Date/ }));
    await user.click(
      within(form).getByRole('button', {
        name: tomorrow.toLocaleDateString('en-IN', {
          weekday: 'long',
          day: 'numeric',
          month: 'long',
          year: 'numeric',
        }),
      }),
    );
    const times = within(form).getByRole('group', { name: 'Select Time' });
    expect(within(times).getAllByRole('button')).toHaveLength(22);
    await user.click(within(form).getByRole('button', { name: 'Book Appointment' }));
    expect(fake.writes('appointments')).toEqual([]);
  });
});

function renderDoctors() {
  return render(
    <ToastProvider>
      <ConfirmProvider>
        <DoctorsPage />
      </ConfirmProvider>
    </ToastProvider>,
  );
}

describe('DoctorsPage', () => {
  beforeEach(() => {
    tables.doctors = [
      { id: 'n', name: 'Newest', specialization: 'Ortho', experience_years: 0, gender: 'F' },
      { id: 'm', name: 'middle', qualification: 'BDS', experience_years: 7, phone: '9000' },
      { id: 'o', name: 'Oldest', signature_url: 'http://x/sig.png' },
    ];
  });

  it('lists doctors newest first with their ids and details', async () => {
    renderDoctors();
    const rows = await screen.findAllByRole('row');
    expect(screen.getByText('3 doctors on staff')).toBeInTheDocument();
    expect(within(rows[1]).getByText('DOC001')).toBeInTheDocument();
    expect(within(rows[1]).getByText('0 yrs exp.')).toBeInTheDocument();
    expect(within(rows[1]).getByRole('img', { name: 'Newest' })).toHaveAttribute(
      'src',
      '/assets/images/doctor_female.png',
    );
    expect(within(rows[2]).getByText('BDS')).toBeInTheDocument();
    expect(within(rows[2]).getByText('M')).toBeInTheDocument();
    expect(within(rows[3]).getByText('DOC003')).toBeInTheDocument();
    expect(within(rows[3]).getAllByText('—')).toHaveLength(3);
    expect(within(rows[1]).getByText('No signature')).toBeInTheDocument();
    expect(fake.calls.find((c) => c.name === 'doctors')!.params.get('order')).toBe(
      'created_at.desc',
    );
  });

  it('a failed read says so with Try again, not an empty staff of 0; Try again lists them', async () => {
    let down = true;
    serveTables((call) =>
      down && call.name === 'doctors'
        ? { status: 500, body: { message: 'database is locked' } }
        : undefined,
    );
    const user = userEvent.setup({ delay: null });
    renderDoctors();
    expect(await screen.findByRole('alert')).toHaveTextContent('Could not load the doctors');
    expect(screen.queryByText('No doctors added yet')).toBeNull();
    expect(screen.queryByText(/doctors on staff/)).toBeNull();
    down = false;
    await user.click(screen.getByRole('button', { name: 'Try again' }));
    expect(await screen.findByText('3 doctors on staff')).toBeInTheDocument();
    expect(screen.getByText('Newest')).toBeInTheDocument();
  });

  it('a failed delete says why and keeps the doctor', async () => {
    serveTables((call) =>
      call.method === 'DELETE'
        ? { status: 409, body: { message: 'Doctor has prescriptions.' } }
        : undefined,
    );
    const user = userEvent.setup({ delay: null });
    renderDoctors();
    const rows = await screen.findAllByRole('row');
    await user.click(within(rows[3]).getByRole('button', { name: 'Delete doctor' }));
    expect(screen.getByText('Delete doctor "Oldest"?')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Delete' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Could not delete doctor: Doctor has prescriptions.',
    );
    expect(screen.getByText('Oldest')).toBeInTheDocument();
  });

  it('names a short phone and negative experience beside their fields and saves nothing', async () => {
    serveTables(() => undefined);
    const user = userEvent.setup({ delay: null });
    renderDoctors();
    await user.click(await screen.findByRole('button', { name: 'New Doctor' }));
    const dialog = screen.getByRole('dialog', { name: 'New Doctor' });
    await user.type(within(dialog).getByLabelText('Full Name'), 'Arjun Menon');
    await user.type(within(dialog).getByLabelText('Specialization'), 'Endo');
    await user.type(within(dialog).getByLabelText('Experience (years)'), '-3');
    await user.type(within(dialog).getByLabelText('Phone'), '12345');
    await user.click(within(dialog).getByRole('button', { name: 'Add Doctor' }));
    expect(within(dialog).getByLabelText('Phone')).toHaveAccessibleDescription(
      'Enter a 10-digit phone number.',
    );
    expect(within(dialog).getByLabelText('Experience (years)')).toHaveAccessibleDescription(
      'Enter whole years from 0 to 70.',
    );
    expect(fake.writes('doctors')).toHaveLength(0);
    // Corrected, the message goes at once, before the next save.
    await user.type(within(dialog).getByLabelText('Phone'), '67890');
    expect(within(dialog).queryByText('Enter a 10-digit phone number.')).toBeNull();
  });

  it('keeps digits only and drops a column the backend lacks', async () => {
    let attempts = 0;
    serveTables((call) => {
      if (call.method !== 'POST' || call.name !== 'doctors') return undefined;
      attempts += 1;
      return attempts === 1
        ? {
            status: 400,
            body: { code: '42703', message: 'column "bio" of relation "doctors" does not exist' },
          }
        : { status: 201 };
    });
    const user = userEvent.setup({ delay: null });
    renderDoctors();
    await user.click(await screen.findByRole('button', { name: 'New Doctor' }));
    const dialog = screen.getByRole('dialog', { name: 'New Doctor' });
    await user.type(within(dialog).getByLabelText('Full Name'), 'Dr. Neha');
    await user.type(within(dialog).getByLabelText('Specialization'), 'Endo');
    await user.type(within(dialog).getByLabelText('Experience (years)'), '123');
    expect(within(dialog).getByLabelText('Experience (years)')).toHaveValue(12);
    await user.type(within(dialog).getByLabelText('Phone'), '98-76 54 32 10 99');
    expect(within(dialog).getByLabelText('Phone')).toHaveValue('9876543210');
    await user.type(within(dialog).getByLabelText('Bio'), 'Root canals');
    await user.click(within(dialog).getByRole('button', { name: 'Add Doctor' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    const [first, second] = fake.writes('doctors');
    expect(first.body).toMatchObject({ bio: 'Root canals', clinic_id: 'c1', experience_years: 12 });
    expect(second.body).not.toHaveProperty('bio');
    expect(second.body).toMatchObject({ name: 'Dr. Neha', phone: '9876543210' });
  });

  it.each([
    ['a PDF', 'application/pdf', 1000, 'Please select an image file.'],
    ['a GIF', 'image/gif', 1000, 'Please select a PNG, JPEG, or WebP image.'],
    ['a 7 MB PNG', 'image/png', 7 * 1024 * 1024, 'Image must be 6 MB or smaller.'],
  ])('refuses %s as a signature', async (_name, type, size, message) => {
    const user = userEvent.setup({ applyAccept: false });
    renderDoctors();
    await user.click(await screen.findByRole('button', { name: 'New Doctor' }));
    const file = new File(['x'], 'sig', { type });
    Object.defineProperty(file, 'size', { value: size });
    await user.upload(screen.getByLabelText(/Upload signature/), file);
    expect(await screen.findByText(message)).toBeInTheDocument();
    expect(fake.calls.filter((c) => c.kind === 'storage')).toEqual([]);
  });
});
