import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ToastProvider } from '../foundation/ui/ToastProvider';
import { sharedTables as fake, type TableAnswer, type TableCall } from './fakeTables';
import { PrescriptionDialog, type PrescriptionDialogProps } from './PrescriptionDialog';

vi.mock('../foundation/backend/backendClient', async () => ({
  backendClient: (await import('./fakeTables')).sharedTables.client,
}));
vi.mock('../foundation/clinic/useCurrentClinic', () => ({
  useCurrentClinic: () => ({ clinicId: 'c1', rootClinicId: 'c1', loading: false }),
}));
const send = vi.hoisted(() => vi.fn());
vi.mock('../foundation/notifications/sendNotification', async (actual) => ({
  ...(await actual<typeof import('../foundation/notifications/sendNotification')>()),
  sendNotification: send,
}));

const patient = { id: 'p1', name: 'Meera Iyer', age: 34, phone: '98765 43210' };
const stored = {
  id: 'rx1',
  chief_complaint: 'Swelling',
  diagnosis: null,
  follow_up_date: null,
  general_instructions: 'Rest',
  medications: [
    { medicine: 'Ibuprofen', dose: '1-0-1', duration: '3 days', instructions: 'With Food' },
  ],
  created_at: '2026-01-05T10:00:00Z',
  doctor_id: null,
};

const ok = (data: unknown): TableAnswer => ({ data, error: null });

type Tables = Partial<Record<string, (call: TableCall) => TableAnswer | Promise<TableAnswer>>>;

function answerTables(tables: Tables) {
  fake.answer((call) => tables[call.table]?.(call) ?? ok([]));
}

function show(props: Partial<PrescriptionDialogProps> = {}) {
  const onSaved = vi.fn();
  const onClose = vi.fn();
  render(
    <ToastProvider>
      <PrescriptionDialog
        open
        onClose={onClose}
        onSaved={onSaved}
        patient={patient}
        casePaperId="cp1"
        {...props}
      />
    </ToastProvider>,
  );
  return { onSaved, onClose };
}

const writes = (table: string) =>
  fake.calls.filter((call) => call.table === table && call.action !== 'select');

beforeEach(() => {
  fake.reset();
  send.mockReset();
});
afterEach(() => vi.restoreAllMocks());

describe('PrescriptionDialog opening', () => {
  it('opens a new prescription in the editor with one default row', async () => {
    show();
    expect(screen.getByRole('dialog', { name: 'New Prescription' })).toBeTruthy();
    expect(screen.getByRole('tab', { name: 'Edit' }).getAttribute('aria-selected')).toBe('true');
    expect((screen.getByLabelText('Dose 1') as HTMLSelectElement).value).toBe('1-0-1');
    expect((screen.getByLabelText('Duration 1') as HTMLSelectElement).value).toBe('5 days');
    expect((screen.getByLabelText('Timing 1') as HTMLSelectElement).value).toBe('After Food');
    expect(screen.getByText('0 added')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Remove medicine 1' }));
    expect(screen.getAllByRole('textbox', { name: /^Medicine/ })).toHaveLength(1);
    expect(
      (screen.getByRole('button', { name: 'Save Prescription' }) as HTMLButtonElement).disabled,
    ).toBe(true);
  });

  it('opens a stored prescription in the preview', async () => {
    show({ initialRow: stored });
    expect(screen.getByRole('dialog', { name: 'Prescription' })).toBeTruthy();
    expect(screen.getByRole('tab', { name: 'Preview' }).getAttribute('aria-selected')).toBe('true');
    expect(screen.getByRole('button', { name: 'Save Changes' })).toBeTruthy();
    expect(screen.getByText('Ibuprofen')).toBeTruthy();
    fireEvent.click(screen.getByRole('tab', { name: 'Edit' }));
    expect((screen.getByLabelText('Timing 1') as HTMLSelectElement).value).toBe('With Food');
    expect(writes('appointments')).toEqual([]);
  });
});

describe('the appointment link', () => {
  it('books a completed appointment for now when the patient has none', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2026, 2, 5, 9, 7));
    answerTables({ appointments: (call) => ok(call.action === 'insert' ? [{ id: 'a9' }] : []) });
    const { onSaved, onClose } = show({ defaultChiefComplaint: 'Pain, Swelling' });
    await waitFor(() => expect(writes('appointments')).toHaveLength(1));
    expect(writes('appointments')[0].values).toEqual({
      patient_id: 'p1',
      clinic_id: 'c1',
      date: '2026-03-05',
      time: '09:07',
      status: 'completed',
    });
    vi.useRealTimers();
    fireEvent.change(screen.getByRole('textbox', { name: 'Medicine 1' }), {
      target: { value: 'Amoxicillin' },
    });
    fake.answer((call) =>
      ok(call.table === 'prescriptions' ? [{ id: 'rx9', ...(call.values as object) }] : []),
    );
    fireEvent.click(screen.getByRole('button', { name: 'Save Prescription' }));
    await screen.findByText('Prescription saved.');
    expect(writes('prescriptions')[0].values).toMatchObject({
      patient_id: 'p1',
      case_paper_id: 'cp1',
      appointment_id: 'a9',
      clinic_id: 'c1',
      chief_complaint: 'Pain, Swelling',
      diagnosis: null,
      follow_up_date: null,
      general_instructions: null,
      doctor_id: null,
      medications: [
        { medicine: 'Amoxicillin', dose: '1-0-1', duration: '5 days', instructions: 'After Food' },
      ],
    });
    expect(onSaved).toHaveBeenCalledWith(expect.objectContaining({ id: 'rx9' }));
    expect(onClose).toHaveBeenCalled();
  });

  it('links the latest appointment, and refuses to save while that is still being read', async () => {
    let release: (answer: TableAnswer) => void = () => {};
    answerTables({
      appointments: () =>
        new Promise<TableAnswer>((resolve) => {
          release = resolve;
        }),
    });
    show();
    fireEvent.change(screen.getByRole('textbox', { name: 'Medicine 1' }), {
      target: { value: 'Amoxicillin' },
    });
    const save = screen.getByRole('button', { name: 'Save Prescription' });
    fireEvent.click(save);
    await screen.findByText('Still preparing this prescription — try again in a moment.');
    expect((save as HTMLButtonElement).disabled).toBe(false);
    release(ok([{ id: 'a1' }]));
    fake.answer((call) => ok(call.table === 'prescriptions' ? [{ id: 'rx2' }] : []));
    await waitFor(() => {
      fireEvent.click(save);
      expect(writes('prescriptions')).toHaveLength(1);
    });
    expect(writes('prescriptions')[0].values).toMatchObject({ appointment_id: 'a1' });
    expect(writes('appointments')).toEqual([]);
  });

  it('books nothing when the appointments cannot be read, says so, and links once read', async () => {
    let failing = true;
    answerTables({
      appointments: () =>
        failing ? { data: null, error: { message: 'connection lost' } } : ok([{ id: 'a3' }]),
      prescriptions: () => ok([{ id: 'rx3' }]),
    });
    show();
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toContain('connection lost');
    fireEvent.change(screen.getByRole('textbox', { name: 'Medicine 1' }), {
      target: { value: 'Amoxicillin' },
    });
    fireEvent.click(screen.getByRole('button', { name: 'Save Prescription' }));
    await screen.findByText(
      'Could not save prescription: its appointment could not be had: connection lost',
    );
    expect(writes('appointments')).toEqual([]);
    expect(writes('prescriptions')).toEqual([]);

    failing = false;
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    await waitFor(() => expect(screen.queryByRole('alert')).toBeNull());
    fireEvent.click(screen.getByRole('button', { name: 'Save Prescription' }));
    await waitFor(() => expect(writes('prescriptions')).toHaveLength(1));
    expect(writes('prescriptions')[0].values).toMatchObject({ appointment_id: 'a3' });
    expect(writes('appointments')).toEqual([]);
  });

  it('refuses a backend without the visit column on prescriptions', async () => {
    answerTables({
      appointments: () => ok([{ id: 'a1' }]),
      prescriptions: () => ({
        data: null,
        error: { message: 'column "case_paper_id" of relation "prescriptions" does not exist' },
      }),
    });
    show();
    fireEvent.change(screen.getByRole('textbox', { name: 'Medicine 1' }), {
      target: { value: 'Amoxicillin' },
    });
    await waitFor(() => expect(fake.calls.some((c) => c.table === 'appointments')).toBe(true));
    await new Promise((r) => setTimeout(r, 0));
    fireEvent.click(screen.getByRole('button', { name: 'Save Prescription' }));
    await screen.findByText(
      'Could not save prescription: Your "prescriptions" table has no "case_paper_id" column.',
    );
    expect(writes('prescriptions')).toHaveLength(1);
  });
});

// A list the dialog offers that could not be read is said, not offered empty.
describe('the lists offered', () => {
  it.each([
    ['medication_pricing', 'Could not load the medication list: connection lost'],
    ['doctors', "Could not load the clinic's doctors: connection lost"],
  ])('says a failed read of %s with Try again, then offers the list', async (table, said) => {
    let failing = true;
    answerTables({
      appointments: () => ok([{ id: 'a1' }]),
      [table]: () =>
        failing
          ? { data: null, error: { message: 'connection lost' } }
          : ok([{ id: 'r1', name: 'Dr. Asha Rao' }]),
    });
    show();
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toContain(said);
    failing = false;
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    await waitFor(() => expect(screen.queryByRole('alert')).toBeNull());
    if (table === 'doctors')
      expect(screen.getByRole('option', { name: 'Dr. Asha Rao' })).toBeTruthy();
    expect(fake.calls.filter((call) => call.action !== 'select')).toEqual([]);
  });
});

describe('catalogue picks', () => {
  it('fill the row and add the notes to the instructions once', async () => {
    answerTables({
      medication_pricing: () =>
        ok([
          {
            id: 'm1',
            name: 'Amoxicillin 500',
            dosage: '1-1-1',
            duration: '',
            notes: 'Finish the course',
          },
          { id: 'm2', name: 'Metrogyl', dosage: '1 tab BD', duration: '21 days', notes: null },
        ]),
    });
    show();
    const medicine = screen.getByRole('textbox', { name: 'Medicine 1' });
    await waitFor(() =>
      expect(screen.getAllByRole('option', { name: '1 tab BD' })).toHaveLength(1),
    );
    const doses = [...(screen.getByLabelText('Dose 1') as HTMLSelectElement).options].map(
      (o) => o.value,
    );
    expect(doses.slice(-2)).toEqual(['SOS', '1 tab BD']);
    for (let i = 0; i < 2; i += 1) {
      fireEvent.change(medicine, { target: { value: 'amox' } });
      fireEvent.mouseDown(await screen.findByRole('option', { name: /Amoxicillin 500/ }));
    }
    expect((medicine as HTMLInputElement).value).toBe('Amoxicillin 500');
    expect((screen.getByLabelText('Dose 1') as HTMLSelectElement).value).toBe('1-1-1');
    expect((screen.getByLabelText('Duration 1') as HTMLSelectElement).value).toBe('5 days');
    expect((screen.getByLabelText('General Instructions') as HTMLTextAreaElement).value).toBe(
      'Amoxicillin 500: Finish the course',
    );
    expect(screen.getByText('1 added')).toBeTruthy();
  });

  it('says a catalogue that could not be read with Try again, then suggests from it', async () => {
    let down = true;
    answerTables({
      appointments: () => ok([{ id: 'a1' }]),
      medication_pricing: () =>
        down
          ? { data: null, error: { message: 'database is locked' } }
          : ok([{ id: 'm1', name: 'Amoxicillin 500', dosage: '', duration: '', notes: null }]),
    });
    show();
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Could not load the medication list: database is locked',
    );
    fireEvent.change(screen.getByRole('textbox', { name: 'Medicine 1' }), {
      target: { value: 'amox' },
    });
    expect(screen.queryByRole('option', { name: /Amoxicillin 500/ })).toBeNull();
    down = false;
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    fireEvent.focus(screen.getByRole('textbox', { name: 'Medicine 1' }));
    expect(await screen.findByRole('option', { name: /Amoxicillin 500/ })).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(writes('prescriptions')).toEqual([]);
  });
});

describe('saving a stored prescription', () => {
  it.each([
    ['no complaint from the opener', undefined, undefined],
    ['a blank complaint', '  ', undefined],
    ['the visit complaints', 'Pain', 'Pain'],
  ])('with %s', async (_name, complaint, written) => {
    answerTables({ prescriptions: (call) => ok([{ ...stored, ...(call.values as object) }]) });
    const { onSaved, onClose } = show({ initialRow: stored, defaultChiefComplaint: complaint });
    fireEvent.click(screen.getByRole('button', { name: 'Save Changes' }));
    await screen.findByText('Prescription updated.');
    const [update] = writes('prescriptions');
    expect(update.filters).toEqual([['eq', 'id', 'rx1']]);
    expect((update.values as Record<string, unknown>).chief_complaint).toBe(written);
    expect(update.values).toMatchObject({
      follow_up_date: null,
      general_instructions: 'Rest',
      doctor_id: null,
    });
    expect(onSaved).toHaveBeenCalledTimes(1);
    expect(onClose).not.toHaveBeenCalled();
  });
});

describe('WhatsApp', () => {
  const open = () => vi.spyOn(window, 'open').mockImplementation(() => null);

  it('counts a send that went out', async () => {
    const windowOpen = open();
    send.mockResolvedValue({ data: { sent: true }, error: null });
    show({ initialRow: stored });
    fireEvent.click(screen.getByRole('button', { name: 'WhatsApp' }));
    await screen.findByText('Prescription sent via WhatsApp.');
    expect(send).toHaveBeenCalledWith('c1', 'prescription_sent', '9876543210', {
      patient_name: 'Meera Iyer',
      doctor_name: '',
      clinic_name: 'us',
      contact_number: 'the clinic',
    });
    expect(windowOpen).not.toHaveBeenCalled();
  });

  it.each([
    ['9198765432', '919198765432'],
    ['+91 98765 43210', '919876543210'],
  ])('falls back to the chat link for %s', async (phone, number) => {
    const windowOpen = open();
    send.mockResolvedValue({ data: { skipped: true }, error: null });
    show({ initialRow: stored, patient: { ...patient, phone }, nextVisit: 'Only if it hurts' });
    fireEvent.click(screen.getByRole('button', { name: 'WhatsApp' }));
    await screen.findByText('WhatsApp opened — attach the downloaded PDF, then hit send.');
    const text =
      'Hi Meera Iyer, here is your prescription: Ibuprofen. Next visit: Only if it hurts.';
    expect(windowOpen).toHaveBeenCalledWith(
      `https://wa.me/${number}?text=${encodeURIComponent(text)}`,
      '_blank',
    );
  });

  it("sends no paper without its doctor's name while the doctors cannot be read", async () => {
    open();
    send.mockResolvedValue({ data: { sent: true }, error: null });
    let down = true;
    answerTables({
      doctors: () =>
        down
          ? { data: null, error: { message: 'database is locked' } }
          : ok([{ id: 'd1', name: 'Asha Rao', clinic_id: 'c1' }]),
    });
    show({ initialRow: { ...stored, doctor_id: 'd1' } });
    fireEvent.click(screen.getByRole('tab', { name: 'Edit' }));
    const alert = await screen.findByRole('alert');
    expect(alert).toHaveTextContent("Could not load the clinic's doctors");
    fireEvent.click(screen.getByRole('tab', { name: 'Preview' }));
    fireEvent.click(screen.getByRole('button', { name: 'WhatsApp' }));
    await screen.findByText("The prescribing doctor's name and signature are not read yet.");
    expect(send).not.toHaveBeenCalled();

    down = false;
    fireEvent.click(screen.getByRole('tab', { name: 'Edit' }));
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(await screen.findByRole('option', { name: 'Asha Rao' })).toBeTruthy();
    fireEvent.click(screen.getByRole('tab', { name: 'Preview' }));
    fireEvent.click(screen.getByRole('button', { name: 'WhatsApp' }));
    await waitFor(() =>
      expect(send).toHaveBeenCalledWith(
        'c1',
        'prescription_sent',
        '9876543210',
        expect.objectContaining({ doctor_name: 'Asha Rao' }),
      ),
    );
  });

  it('needs a phone number', async () => {
    show({ initialRow: stored, patient: { ...patient, phone: null } });
    fireEvent.click(screen.getByRole('button', { name: 'WhatsApp' }));
    await screen.findByText('No phone number on file for this patient.');
    expect(send).not.toHaveBeenCalled();
  });
});
