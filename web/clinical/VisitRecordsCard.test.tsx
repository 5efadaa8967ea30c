import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { createRef } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ConfirmProvider } from '../foundation/ui/ConfirmProvider';
import { ToastProvider } from '../foundation/ui/ToastProvider';
import { sharedTables as fake, type TableCall } from './fakeTables';
import { VisitRecordsCard, type VisitRecordsHandle } from './VisitRecordsCard';

vi.mock('../foundation/backend/backendClient', async () => ({
  backendClient: (await import('./fakeTables')).sharedTables.client,
}));
vi.mock('../foundation/clinic/useCurrentClinic', () => ({
  useCurrentClinic: () => ({ clinicId: 'c1', rootClinicId: 'c1', loading: false }),
}));
const rights = vi.hoisted(() => ({ labWrite: true }));
vi.mock('../foundation/permissions/usePermissions', () => ({
  usePermissions: () => ({
    permissions: {},
    loading: false,
    can: (module: string, action: string) =>
      module !== 'lab' || action !== 'write' || rights.labWrite,
  }),
}));

const prescription = (medications: { medicine: string; dose?: string }[]) => ({
  id: 'rx1',
  chief_complaint: 'Pain',
  diagnosis: null,
  follow_up_date: null,
  general_instructions: null,
  medications,
  created_at: '2026-01-01T10:00:00Z',
});

function show(rows: unknown[], onWrite: (call: TableCall) => void = () => {}) {
  fake.answer((call) => {
    if (call.action !== 'select') onWrite(call);
    if (call.table === 'prescriptions' && call.action === 'select')
      return { data: rows, error: null };
    return { data: [], error: null };
  });
  render(
    <ToastProvider>
      <ConfirmProvider>
        <VisitRecordsCard patient={{ id: 'p1', name: 'Meera Iyer' }} caseId="cp1" />
      </ConfirmProvider>
    </ToastProvider>,
  );
  fireEvent.click(screen.getByRole('tab', { name: 'Prescriptions' }));
}

async function removeAndConfirm(medicine: string) {
  fireEvent.click(await screen.findByRole('button', { name: `Remove ${medicine}` }));
  await screen.findByText('Remove this medicine from the prescription? This cannot be undone.');
  fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
}

beforeEach(() => fake.reset());

describe('the visit prescriptions', () => {
  it('removing the only medicine deletes the prescription', async () => {
    const writes: TableCall[] = [];
    show([prescription([{ medicine: 'Amoxicillin', dose: '500 mg' }])], (c) => writes.push(c));
    await removeAndConfirm('Amoxicillin');
    await screen.findByText('Prescription deleted.');
    expect(writes.map((c) => [c.action, c.filters])).toEqual([['delete', [['eq', 'id', 'rx1']]]]);
    expect(screen.getByText('No prescriptions this visit')).toBeTruthy();
  });

  it('removing one of two medicines keeps the other', async () => {
    const writes: TableCall[] = [];
    show(
      [prescription([{ medicine: 'Amoxicillin' }, { medicine: 'Ibuprofen', dose: '400 mg' }])],
      (c) => writes.push(c),
    );
    await removeAndConfirm('Amoxicillin');
    await screen.findByText('Medicine removed.');
    expect(writes[0]).toMatchObject({
      action: 'update',
      values: { medications: [{ medicine: 'Ibuprofen', dose: '400 mg' }] },
    });
    await waitFor(() =>
      expect(screen.queryByRole('button', { name: 'Remove Amoxicillin' })).toBeNull(),
    );
    expect(screen.getByText('400 mg')).toBeTruthy();
  });

  it('reads again without doctor_id when the backend lacks that column', async () => {
    let reads = 0;
    fake.answer((call) => {
      if (call.table !== 'prescriptions') return { data: [], error: null };
      reads += 1;
      return reads === 1
        ? { data: null, error: { message: 'column "doctor_id" does not exist' } }
        : { data: [prescription([{ medicine: 'Chlorhexidine' }])], error: null };
    });
    render(
      <ToastProvider>
        <ConfirmProvider>
          <VisitRecordsCard patient={{ id: 'p1', name: 'Meera Iyer' }} caseId="cp1" />
        </ConfirmProvider>
      </ToastProvider>,
    );
    fireEvent.click(screen.getByRole('tab', { name: 'Prescriptions' }));
    expect(await screen.findByText('Chlorhexidine')).toBeTruthy();
    expect(reads).toBe(2);
  });
});

describe('the visit dialogs', () => {
  function host(saveCasePaper: () => Promise<boolean>) {
    fake.answer((call) =>
      call.table === 'prescriptions'
        ? { data: [prescription([{ medicine: 'Chlorhexidine' }])], error: null }
        : { data: [], error: null },
    );
    const handle = createRef<VisitRecordsHandle>();
    render(
      <ToastProvider>
        <ConfirmProvider>
          <VisitRecordsCard
            ref={handle}
            patient={{ id: 'p1', name: 'Meera Iyer' }}
            caseId="cp1"
            record={{
              chiefComplaints: ['Pain'],
              nextVisit: 'Not specified',
              dentalChart: { 'adult:UR3': { toothLabel: '16' }, 'adult:UL3': { toothLabel: '26' } },
            }}
            saveCasePaper={saveCasePaper}
          />
        </ConfirmProvider>
      </ToastProvider>,
    );
    return handle;
  }

  it('store the case paper before the newest prescription opens, and open nothing when that fails', async () => {
    const save = vi.fn(async () => false);
    const handle = host(save);
    fireEvent.click(screen.getByRole('tab', { name: 'Prescriptions' }));
    await screen.findByText('Chlorhexidine');
    fireEvent.click(screen.getByRole('button', { name: '+ New Prescription' }));
    await waitFor(() => expect(save).toHaveBeenCalledTimes(1));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(handle.current?.isBusy()).toBe(false);

    save.mockResolvedValue(true);
    await act(() => handle.current!.openPrescription());
    expect(await screen.findByRole('dialog', { name: 'Prescription' })).toBeTruthy();
    expect(handle.current?.isBusy()).toBe(true);
    act(() => handle.current?.closeDialogs());
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('count the open lab order form as work in progress and fill it with the charted teeth', async () => {
    const handle = host(async () => true);
    fireEvent.click(screen.getByRole('button', { name: '+ New Order' }));
    expect(screen.getByRole('dialog', { name: 'New Lab Order' })).toBeTruthy();
    expect((screen.getByLabelText('Tooth No.') as HTMLInputElement).value).toBe('16, 26');
    expect(handle.current?.isBusy()).toBe(true);
    act(() => handle.current?.closeDialogs());
    expect(screen.queryByRole('dialog', { name: 'New Lab Order' })).toBeNull();
    expect(handle.current?.isBusy()).toBe(false);
  });

  it('offer no lab order without the lab write right', () => {
    rights.labWrite = false;
    try {
      host(async () => true);
      expect(screen.queryByRole('button', { name: '+ New Order' })).toBeNull();
    } finally {
      rights.labWrite = true;
    }
  });
});
