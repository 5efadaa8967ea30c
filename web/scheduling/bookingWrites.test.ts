import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { BookingFormState } from './bookingModel';
import { bookingToEdit, newBooking } from './bookingModel';
import type { Appointment } from './calendarModel';
import { ensureClinicSlug } from './ensureClinicSlug';
import { sharedFake as fake } from './fakeBackend';
import { saveBooking, type SaveContext } from './saveBooking';
import { createStatusActions } from './statusActions';

vi.mock('../foundation/backend/backendClient', async () => ({
  backendClient: (await import('./fakeBackend')).sharedFake.client,
}));

const clinic = { name: 'Smile', phone: '9000000000', address: '', locationLink: 'https://maps/x' };
const context: SaveContext = {
  clinicId: 'branch-1',
  rootClinicId: 'root-1',
  doctors: [
    { id: 'd1', name: 'Asha', phone: '9111111111' },
    { id: 'd2', name: 'Ravi', phone: null },
  ],
  clinic,
};

const pending: Appointment = {
  id: 'a1',
  patient_id: 'p1',
  doctor_id: 'd1',
  date: '2030-01-07',
  time: '14:00',
  duration_minutes: 30,
  status: 'pending',
  source: 'walk-in',
  notes: null,
  patients: { name: 'Meera', phone: '9876543210' },
};

function filled(changes: Partial<BookingFormState['values']> = {}): BookingFormState {
  const form = newBooking(new Date(2030, 0, 7));
  form.values = {
    ...form.values,
    name: 'Meera',
    phone: '9876543210',
    age: '34',
    gender: 'female',
    doctor_id: 'd1',
    time: '10:00',
    ...changes,
  };
  return form;
}

const flush = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => {
  fake.calls.length = 0;
  fake.answer(() => undefined);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

describe('status actions', () => {
  function actions(showError = vi.fn(), reload = vi.fn(async () => undefined)) {
    return {
      showError,
      reload,
      run: createStatusActions({
        clinicId: 'branch-1',
        clinic,
        findLoaded: () => pending,
        reload,
        showError,
      }),
    };
  }

  it.each([
    ['confirm', (a: ReturnType<typeof actions>) => a.run.confirm(pending), { status: 'confirmed' }],
    ['no-show', (a: ReturnType<typeof actions>) => a.run.noShow(pending), { status: 'no_show' }],
    ['reopen', (a: ReturnType<typeof actions>) => a.run.reopen(pending), { status: 'pending' }],
    [
      'cancel with a reason',
      (a: ReturnType<typeof actions>) => a.run.cancel(pending, '  Patient rang  '),
      { status: 'cancelled', cancellation_reason: 'Patient rang' },
    ],
    [
      'cancel without a reason',
      (a: ReturnType<typeof actions>) => a.run.cancel(pending, '   '),
      { status: 'cancelled', cancellation_reason: null },
    ],
  ])('%s writes the status by id and reloads', async (_name, act, body) => {
    const a = actions();
    expect(await act(a)).toBe(true);
    const [write] = fake.writes('appointments');
    expect(write.method).toBe('PATCH');
    expect(write.params.get('id')).toBe('eq.a1');
    expect(write.body).toEqual(body);
    expect(a.reload).toHaveBeenCalledOnce();
    expect(a.showError).not.toHaveBeenCalled();
  });

  it('confirming sends "appointment_confirmed" to the patient once stored', async () => {
    await actions().run.confirm(pending);
    await flush();
    expect(fake.messages()).toEqual([
      {
        clinicId: 'branch-1',
        eventKey: 'appointment_confirmed',
        recipientPhone: '9876543210',
        variables: {
          patient_name: 'Meera',
          clinic_name: 'Smile',
          date: '2030-01-07',
          time: '2:00 PM',
          contact_number: '9000000000',
          location_link: 'https://maps/x',
        },
      },
    ]);
  });

  it('a refused confirmation sends nothing and says why', async () => {
    fake.answer((call) =>
      call.method === 'PATCH'
        ? { status: 403, body: { code: '42501', message: 'Not allowed.' } }
        : undefined,
    );
    const a = actions();
    expect(await a.run.confirm(pending)).toBe(false);
    await flush();
    expect(fake.messages()).toEqual([]);
    expect(a.showError).toHaveBeenCalledWith('Could not confirm the appointment: Not allowed.');
    expect(a.reload).toHaveBeenCalledOnce();
  });
});

describe('saving the booking form', () => {
  const patientLookup =
    (rows: object[]) => (call: { method: string; name: string; params: URLSearchParams }) =>
      call.method === 'GET' && call.name === 'patients' && call.params.has('phone')
        ? { body: rows }
        : call.method === 'POST' && call.name === 'patients'
          ? { body: [{ id: 'new-patient' }] }
          : undefined;

  it('makes a new patient under the root clinic, books it in the branch and sends both messages', async () => {
    fake.answer(patientLookup([]));
    expect(await saveBooking(filled(), context)).toBeNull();
    await flush();
    const [patient] = fake.writes('patients');
    expect(patient.body).toEqual({
      name: 'Meera',
      age: 34,
      gender: 'female',
      phone: '9876543210',
      clinic_id: 'root-1',
    });
    const [booking] = fake.writes('appointments');
    expect(booking.method).toBe('POST');
    expect(booking.body).toEqual({
      patient_id: 'new-patient',
      doctor_id: 'd1',
      date: '2030-01-07',
      time: '10:00',
      duration_minutes: 30,
      status: 'pending',
      source: 'walk-in',
      notes: null,
      clinic_id: 'branch-1',
    });
    expect(fake.messages().map((m) => [m.eventKey, m.recipientPhone, m.variables])).toEqual([
      [
        'appointment_booked',
        '9876543210',
        {
          patient_name: 'Meera',
          clinic_name: 'Smile',
          date: '2030-01-07',
          time: '10:00 AM',
          contact_number: '9000000000',
        },
      ],
      [
        'doctor_appointment_alert',
        '9111111111',
        {
          doctor_name: 'Asha',
          patient_name: 'Meera',
          clinic_name: 'Smile',
          date: '2030-01-07',
          time: '10:00 AM',
        },
      ],
    ]);
  });

  it.each([
    ['a different stored name is replaced', 'Meera K', 1],
    ['the same stored name is left alone', 'Meera', 0],
  ])('an existing phone books that patient: %s', async (_name, storedName, updates) => {
    fake.answer(patientLookup([{ id: 'p9', name: storedName }]));
    expect(await saveBooking(filled(), context)).toBeNull();
    const patientWrites = fake.writes('patients');
    expect(patientWrites).toHaveLength(updates);
    if (updates) {
      expect(patientWrites[0].params.get('id')).toBe('eq.p9');
      expect(patientWrites[0].body).toEqual({ name: 'Meera', age: 34, gender: 'female' });
    }
    expect((fake.writes('appointments')[0].body as { patient_id: string }).patient_id).toBe('p9');
  });

  it('two patients with the phone stop the booking', async () => {
    fake.answer(
      patientLookup([
        { id: 'p1', name: 'A' },
        { id: 'p2', name: 'B' },
      ]),
    );
    const message = await saveBooking(filled(), context);
    expect(message).toMatch(/^Could not look up patient: /);
    expect(fake.writes('appointments')).toEqual([]);
  });

  it('a doctor without a phone gets no alert', async () => {
    fake.answer(patientLookup([]));
    await saveBooking(filled({ doctor_id: 'd2' }), context);
    await flush();
    expect(fake.messages().map((m) => m.eventKey)).toEqual(['appointment_booked']);
  });

  it('an edit updates by id, keeps the clinic and sends nothing', async () => {
    const form = bookingToEdit(pending);
    form.values.time = '15:00';
    expect(await saveBooking(form, context)).toBeNull();
    await flush();
    expect(fake.writes('patients')).toEqual([]);
    const [write] = fake.writes('appointments');
    expect(write.method).toBe('PATCH');
    expect(write.params.get('id')).toBe('eq.a1');
    expect(write.body).not.toHaveProperty('clinic_id');
    expect(fake.messages()).toEqual([]);
  });

  it('shows the backend message when the appointment cannot be stored', async () => {
    fake.answer((call) =>
      call.name === 'appointments'
        ? { status: 400, body: { message: 'Bad time.' } }
        : patientLookup([])(call),
    );
    expect(await saveBooking(filled(), context)).toBe('Bad time.');
    expect(fake.messages()).toEqual([]);
  });

  it('waits for the clinic scope', async () => {
    expect(await saveBooking(filled(), { ...context, rootClinicId: null })).toBe(
      'Still loading clinic info — please wait a moment and try again.',
    );
    expect(fake.calls).toEqual([]);
  });
});

describe('ensureClinicSlug', () => {
  const clinicRow = (row: object | null) => (call: { method: string; name: string }) =>
    call.method === 'GET' && call.name === 'clinics' ? { body: row ? [row] : [] } : undefined;

  it('answers a stored slug without writing', async () => {
    fake.answer(clinicRow({ id: 'c1', slug: 'smile', name: 'Smile' }));
    expect(await ensureClinicSlug('c1')).toBe('smile');
    expect(fake.writes('clinics')).toEqual([]);
  });

  it('stores the slug made from the name', async () => {
    fake.answer((call) =>
      call.method === 'PATCH'
        ? { status: 200, body: [{ slug: 'x' }] }
        : clinicRow({ id: 'c1', slug: null, name: '  Dr. Rao & Sons Dental! ' })(call),
    );
    expect(await ensureClinicSlug('c1')).toBe('dr-rao-sons-dental');
    expect(fake.writes('clinics')[0].body).toEqual({ slug: 'dr-rao-sons-dental' });
  });

  it('falls back to the id-suffixed slug, then to nothing', async () => {
    let patches = 0;
    fake.answer((call) => {
      if (call.method !== 'PATCH')
        return clinicRow({ id: 'abcdef99-1', slug: '', name: '***' })(call);
      patches += 1;
      return patches === 1
        ? { status: 409, body: { code: '23505', message: 'taken' } }
        : { status: 200, body: [{}] };
    });
    expect(await ensureClinicSlug('abcdef99-1')).toBe('clinic-abcdef');

    fake.answer((call) =>
      call.method === 'PATCH'
        ? { status: 200, body: [] }
        : clinicRow({ id: 'c1', slug: null, name: 'Smile' })(call),
    );
    expect(await ensureClinicSlug('c1')).toBe('');
    fake.answer(clinicRow(null));
    expect(await ensureClinicSlug('c1')).toBe('');
  });
});
