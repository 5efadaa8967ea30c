import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ToastProvider } from '../foundation/ui/ToastProvider';
import { sharedTables as fake, type TableAnswer } from './fakeTables';
import { LabOrderForm } from './LabOrderForm';

vi.mock('../foundation/backend/backendClient', async () => ({
  backendClient: (await import('./fakeTables')).sharedTables.client,
}));
vi.mock('../foundation/clinic/useCurrentClinic', () => ({
  useCurrentClinic: () => ({ clinicId: 'c1', rootClinicId: 'c1', loading: false }),
}));

const lata = { id: 'p1', name: 'Lata Menon', phone: '9123456781' };

function show(initialPatient: typeof lata | null = lata) {
  const onCreated = vi.fn();
  render(
    <ToastProvider>
      <LabOrderForm
        initialPatient={initialPatient}
        defaultTeethNos="16"
        casePaperId="cp1"
        onCreated={onCreated}
        onCancel={() => {}}
      />
    </ToastProvider>,
  );
  return onCreated;
}

async function fillOrder(cost: string) {
  await screen.findByRole('option', { name: 'Crown Works Lab' });
  fireEvent.change(screen.getByLabelText('Lab Vendor'), { target: { value: 'Crown Works Lab' } });
  fireEvent.change(screen.getByLabelText('Work Type'), { target: { value: 'Bridge' } });
  fireEvent.change(screen.getByLabelText('Lab Cost (₹)'), { target: { value: cost } });
  fireEvent.click(screen.getByRole('button', { name: 'Create Order' }));
}

const inserts = () => fake.calls.filter((call) => call.action === 'insert');

beforeEach(() => {
  fake.reset();
});

describe('LabOrderForm', () => {
  it('books nothing for a cost that is not a number of 0 or more', async () => {
    fake.answer((call) =>
      call.table === 'lab_partners'
        ? { data: [{ id: 'l1', name: 'Crown Works Lab' }], error: null }
        : { data: [], error: null },
    );
    const onCreated = show();
    await fillOrder('-200');
    await screen.findByText('Please enter a lab cost of 0 or more.');
    expect(inserts()).toEqual([]);
    expect(onCreated).not.toHaveBeenCalled();
  });

  it('reports an expense that could not be booked, and the order stands', async () => {
    fake.answer((call) => {
      if (call.table === 'lab_partners')
        return { data: [{ id: 'l1', name: 'Crown Works Lab' }], error: null };
      if (call.table === 'ledger_entries')
        return { data: null, error: { message: 'ledger closed' } };
      return { data: [{ id: 'o1' }], error: null };
    });
    const onCreated = show();
    await fillOrder('1800');
    await screen.findByText(
      'Lab order created, but its expense could not be booked: ledger closed',
    );
    expect(inserts().map((call) => call.table)).toEqual(['lab_orders', 'ledger_entries']);
    expect(inserts()[0].values).toMatchObject({
      case_paper_id: 'cp1',
      teeth_nos: '16',
      cost: 1800,
    });
    expect(onCreated).toHaveBeenCalledTimes(1);
  });

  it('shows the given patient until Change, then lists only answers to the current text', async () => {
    const pending: Record<string, (answer: TableAnswer) => void> = {};
    fake.answer((call) => {
      if (call.table !== 'patients') return { data: [], error: null };
      const text = String((call.filters[0][2] as { value: string }[])[0].value);
      return new Promise((resolve) => {
        pending[text] = resolve;
      });
    });
    show();
    expect(screen.getByText('Lata Menon')).toBeTruthy();
    expect(screen.queryByPlaceholderText('Search patient by name or phone...')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Change' }));
    const search = screen.getByPlaceholderText('Search patient by name or phone...');
    fireEvent.change(search, { target: { value: 'm' } });
    fireEvent.change(search, { target: { value: 'me' } });
    fireEvent.change(search, { target: { value: 'mee' } });
    await waitFor(() => expect(Object.keys(pending)).toEqual(['*me*', '*mee*']));
    pending['*mee*']({
      data: [{ id: 'p2', name: 'Meera Iyer', phone: '9000000002' }],
      error: null,
    });
    await screen.findByText('Meera Iyer');
    pending['*me*']({ data: [{ id: 'p3', name: 'Mehul Shah', phone: '9000000003' }], error: null });
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(screen.queryByText('Mehul Shah')).toBeNull();
    fireEvent.click(screen.getByText('Meera Iyer'));
    expect(screen.getByRole('button', { name: 'Change' })).toBeTruthy();
  });

  it('says a failed patient search with Try again, never as no patients, then lists the answer', async () => {
    let down = true;
    fake.answer((call) =>
      call.table !== 'patients'
        ? { data: [], error: null }
        : down
          ? { data: null, error: { message: 'database is locked' } }
          : { data: [{ id: 'p2', name: 'Meera Iyer', phone: '9000000002' }], error: null },
    );
    show(null);
    fireEvent.change(screen.getByPlaceholderText('Search patient by name or phone...'), {
      target: { value: 'Meera' },
    });
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Could not search patients: database is locked',
    );
    expect(screen.queryByRole('listitem')).toBeNull();
    down = false;
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    fireEvent.click(await screen.findByText('Meera Iyer'));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByRole('button', { name: 'Change' })).toBeTruthy();
    expect(inserts()).toEqual([]);
  });

  it.each([
    ['the patient it opened for', null, 'cp1'],
    ['another patient chosen after Change', { id: 'p2', name: 'Meera Iyer' }, null],
  ])('files the order for %s under its own case paper only', async (_, other, casePaper) => {
    fake.answer((call) => {
      if (call.table === 'lab_partners') {
        return { data: [{ id: 'l1', name: 'Crown Works Lab' }], error: null };
      }
      if (call.table === 'patients') {
        return { data: [{ ...other, phone: '9000000002' }], error: null };
      }
      return { data: { id: 'o1' }, error: null };
    });
    const onCreated = show();
    if (other) {
      fireEvent.click(screen.getByRole('button', { name: 'Change' }));
      fireEvent.change(screen.getByPlaceholderText('Search patient by name or phone...'), {
        target: { value: 'Meera' },
      });
      fireEvent.click(await screen.findByText(other.name));
    }
    await fillOrder('0');
    await waitFor(() => expect(onCreated).toHaveBeenCalled());
    expect(inserts()[0]).toMatchObject({
      table: 'lab_orders',
      values: { patient_id: other?.id ?? lata.id, case_paper_id: casePaper },
    });
  });

  it('says a partner list that could not be read with Try again, then offers its laboratories', async () => {
    let down = true;
    fake.answer((call) =>
      call.table === 'lab_partners'
        ? down
          ? { data: null, error: { message: 'database is locked' } }
          : { data: [{ id: 'l1', name: 'Crown Works Lab' }], error: null }
        : { data: [], error: null },
    );
    show();
    expect(await screen.findByRole('alert')).toHaveTextContent('Could not load the lab partners');
    expect(screen.queryByLabelText('Lab Vendor')).toBeNull();
    down = false;
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(await screen.findByRole('option', { name: 'Crown Works Lab' })).toBeInTheDocument();
    expect(inserts()).toEqual([]);
  });
});
