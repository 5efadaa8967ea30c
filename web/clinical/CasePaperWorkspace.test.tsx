import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ConfirmProvider } from '../foundation/ui/ConfirmProvider';
import { ToastProvider } from '../foundation/ui/ToastProvider';
import { CasePaperWorkspace } from './CasePaperWorkspace';
import { NOT_LOADED } from './casePaperStore';
import { sharedTables as fake } from './fakeTables';

vi.mock('../foundation/backend/backendClient', async () => ({
  backendClient: (await import('./fakeTables')).sharedTables.client,
}));
vi.mock('../foundation/clinic/useCurrentClinic', () => ({
  useCurrentClinic: () => ({ clinicId: 'c1', rootClinicId: 'c1', loading: false }),
}));
// Every right unless a test holds some back.
const rights = vi.hoisted(() => ({ denied: [] as string[] }));
vi.mock('../foundation/permissions/usePermissions', () => ({
  usePermissions: () => ({
    permissions: {},
    loading: false,
    can: (module: string, action: string) => !rights.denied.includes(`${module}.${action}`),
  }),
}));

const patient = { id: 'p1', name: 'Meera Iyer', age: 34 };

function open(casePaperId: string | null, onClose = vi.fn()) {
  render(
    <ToastProvider>
      <ConfirmProvider>
        <CasePaperWorkspace
          patient={patient}
          casePaperId={casePaperId}
          visitNumber={3}
          onClose={onClose}
        />
      </ConfirmProvider>
    </ToastProvider>,
  );
  return onClose;
}

/** Opens case paper cp1 stored as `row` (every other table empty) once its heading shows. */
async function openStored(row: Record<string, unknown>) {
  fake.answer((call) =>
    call.table === 'case_papers' ? { data: [row], error: null } : { data: [], error: null },
  );
  const onClose = open('cp1');
  await screen.findByText('Case Paper #3');
  return onClose;
}

beforeEach(() => {
  fake.reset();
  rights.denied = [];
});

describe('CasePaperWorkspace', () => {
  it('shows a visit read-only to a member who may read patients but not change them', async () => {
    rights.denied = ['patients.write', 'patients.edit', 'patients.delete', 'finance.write'];
    await openStored({
      id: 'cp1',
      chief_complaints: ['Pain'],
      dental_chart: { adult_11: { toothLabel: '11', procedure: 'Filling', procedureFee: 800 } },
      updated_at: null,
    });
    await screen.findByText('Treatment Plan');
    for (const name of ['Save', 'Prescription', 'Invoice', 'Delete', 'Edit', 'Select multiple']) {
      expect(screen.queryByRole('button', { name })).toBeNull();
    }
    expect(screen.getByText('You can view this visit but not change it.')).toBeTruthy();
    // A tooth still opens, to be read.
    fireEvent.click(screen.getByRole('button', { name: 'Tooth 11' }));
    const panel = await screen.findByRole('dialog', { name: 'Tooth #11' });
    expect(panel.querySelector('fieldset')?.disabled).toBe(true);
  });

  it('does not count dentition or numbering as a change', async () => {
    const onClose = await openStored({ id: 'cp1', chief_complaints: ['Pain'], updated_at: null });
    fireEvent.click(screen.getByRole('button', { name: 'Child' }));
    fireEvent.click(screen.getByRole('button', { name: 'Universal' }));
    await new Promise((r) => setTimeout(r, 5));
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(onClose).toHaveBeenCalledWith(false);
    expect(screen.queryByText('Unsaved changes')).toBeNull();
  });

  it('asks before leaving a converted older entry, and "Don\'t Save" closes with true', async () => {
    const onClose = await openStored({ id: 'cp1', soft_tissue: { tongue: { finding: 'Coated' } } });
    await new Promise((r) => setTimeout(r, 5));
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(await screen.findByText('Unsaved changes')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: "Don't Save" }));
    expect(onClose).toHaveBeenCalledWith(true);
  });

  it('closes with true once the visit was saved in this session', async () => {
    const onClose = await openStored({ id: 'cp1', chief_complaints: ['Pain'], updated_at: null });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    expect(await screen.findByText('Clinical records saved successfully!')).toBeTruthy();
    // The toast has a Close of its own; the workspace's back arrow comes first.
    fireEvent.click(screen.getAllByRole('button', { name: 'Close' })[0]);
    expect(onClose).toHaveBeenCalledWith(true);
  });

  it('says which parts of a stored chart it cannot show', async () => {
    await openStored({
      id: 'cp1',
      dental_chart: {
        'adult:UR2': 7,
        'adult:UR3': { conditions: 'Caries', procedure: { name: 'Crown' }, procedureFee: 'abc' },
      },
    });
    expect(await screen.findByRole('note')).toHaveTextContent(
      "Part of this chart is stored in a form it cannot show (UR2's entry; UR3's procedure, procedureFee). It is kept as stored when you save.",
    );
  });

  it('after a failed read offers Try again and refuses to save', async () => {
    let failing = true;
    fake.answer((call) =>
      call.table === 'case_papers' && call.action === 'select'
        ? failing
          ? { data: null, error: { message: 'timeout' } }
          : { data: [{ id: 'cp1', clinical_notes: 'Stored' }], error: null }
        : { data: [], error: null },
    );
    open('cp1');
    expect(await screen.findAllByText('Could not load case paper: timeout')).not.toHaveLength(0);
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    expect(await screen.findByText(NOT_LOADED)).toBeTruthy();
    expect(fake.calls.filter((c) => c.table === 'case_papers' && c.action !== 'select')).toEqual(
      [],
    );

    failing = false;
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    await waitFor(() =>
      expect(screen.getByLabelText('Clinical Notes')).toHaveProperty('value', 'Stored'),
    );
  });
});
