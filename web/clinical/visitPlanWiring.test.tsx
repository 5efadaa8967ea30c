import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ConfirmProvider } from '../foundation/ui/ConfirmProvider';
import { ToastProvider } from '../foundation/ui/ToastProvider';
import { CasePaperWorkspace } from './CasePaperWorkspace';
import { sharedTables as fake } from './fakeTables';
import { AUTO_INVOICE_DONE } from './useVisitInvoice';

vi.mock('../foundation/backend/backendClient', async () => ({
  backendClient: (await import('./fakeTables')).sharedTables.client,
}));
vi.mock('../foundation/clinic/useCurrentClinic', () => ({
  useCurrentClinic: () => ({ clinicId: 'c1', rootClinicId: 'c1', loading: false }),
}));
vi.mock('../foundation/permissions/usePermissions', () => ({
  usePermissions: () => ({ permissions: {}, loading: false, can: () => true }),
}));

const stored = {
  id: 'cp1',
  updated_at: null,
  dental_chart: {
    'adult:UR3': {
      toothLabel: '16',
      procedure: 'Crown',
      procedureFee: 4000,
      planStatus: 'completed',
      workType: 'existing',
    },
    'adult:UL3': { toothLabel: '26', procedure: 'Filling', procedureFee: 900 },
  },
  soft_tissue: { tongue: { status: 'inflamed', diagnosis: 'Glossitis', procedure: 'Biopsy' } },
};

function open() {
  render(
    <ToastProvider>
      <ConfirmProvider>
        <CasePaperWorkspace
          patient={{ id: 'p1', name: 'Meera' }}
          casePaperId="cp1"
          visitNumber={2}
          onClose={vi.fn()}
        />
      </ConfirmProvider>
    </ToastProvider>,
  );
}

const invoiceInserts = () =>
  fake.calls.filter((call) => call.table === 'invoices' && call.action === 'insert');

beforeEach(() => {
  fake.reset();
  fake.answer((call) => {
    if (call.table === 'case_papers' && call.action === 'select')
      return { data: [stored], error: null };
    if (call.table === 'case_papers')
      return { data: [{ id: 'cp1', updated_at: 'later' }], error: null };
    if (call.table === 'invoices' && call.action === 'insert') {
      return { data: { id: 'inv1', ...(call.values as object) }, error: null };
    }
    return { data: [], error: null };
  });
});

describe('the plan in the workspace', () => {
  it('bills nothing on opening, then the visit once a priced item is completed', async () => {
    open();
    await screen.findByText('Treatment Plan');
    expect(screen.getByText('3 procedures · ₹' + (4900).toLocaleString())).toBeTruthy();
    await new Promise((r) => setTimeout(r, 10));
    expect(invoiceInserts()).toEqual([]);

    // A completion without a fee bills nothing.
    fireEvent.click(screen.getByRole('checkbox', { name: 'Completed: Biopsy Tongue' }));
    await new Promise((r) => setTimeout(r, 10));
    expect(invoiceInserts()).toEqual([]);

    fireEvent.click(screen.getByRole('checkbox', { name: 'Completed: Filling #26' }));
    expect(await screen.findByText(AUTO_INVOICE_DONE)).toBeTruthy();
    expect(invoiceInserts()).toHaveLength(1);
    expect(invoiceInserts()[0].values).toMatchObject({
      case_paper_id: 'cp1',
      total_amount: 4900,
      status: 'pending',
    });
    await screen.findByRole('button', { name: 'View Invoice' });
  });

  it("writes no invoice while the visit's invoice cannot be read, and says so until read again", async () => {
    let failing = true;
    fake.answer((call) => {
      if (call.table === 'case_papers' && call.action === 'select')
        return { data: [stored], error: null };
      if (call.table === 'invoices' && call.action === 'select')
        return failing
          ? { data: null, error: { message: 'Server error', status: 500 } }
          : { data: [{ id: 'INV-1' }], error: null };
      return { data: [], error: null };
    });
    open();
    const notice = await screen.findByText("Could not check this visit's invoice: Server error");
    expect(screen.getByRole('button', { name: 'Invoice' })).toBeDisabled();

    // A completion would bill the visit: it is refused and said, not billed as a new invoice.
    fireEvent.click(screen.getByRole('checkbox', { name: 'Completed: Filling #26' }));
    expect(
      await screen.findByText(/Could not check whether this visit already has an invoice/),
    ).toBeTruthy();
    expect(invoiceInserts()).toEqual([]);

    failing = false;
    fireEvent.click(
      within(notice.closest('[role="alert"]') as HTMLElement).getByRole('button', {
        name: 'Try again',
      }),
    );
    await screen.findByRole('button', { name: 'View Invoice' });
    expect(screen.queryByText("Could not check this visit's invoice: Server error")).toBeNull();
    expect(invoiceInserts()).toEqual([]);
  });

  it('removing an item asks, then strips it from the plan', async () => {
    open();
    await screen.findByText('Treatment Plan');
    fireEvent.click(screen.getAllByRole('button', { name: 'Delete' })[0]);
    const dialog = await screen.findByRole('alertdialog');
    expect(dialog.textContent).toContain('Crown on tooth 16 will be taken off the treatment plan.');
    fireEvent.click(screen.getByRole('button', { name: 'Remove' }));
    await screen.findByText('Procedure removed. Click Save to keep this change.');
    await waitFor(() => expect(screen.getByText('2 procedures · ₹900')).toBeTruthy());
  });

  it('"Edit" opens the tooth from another tab, or the region\'s panel', async () => {
    open();
    await screen.findByText('Treatment Plan');
    fireEvent.click(screen.getByRole('tab', { name: 'TMJ' }));
    fireEvent.click(screen.getAllByRole('button', { name: 'Edit' })[0]);
    expect(await screen.findByRole('dialog', { name: 'Tooth #16' })).toBeTruthy();
    fireEvent.click(screen.getAllByRole('button', { name: 'Edit' })[2]);
    expect(await screen.findByRole('dialog', { name: 'Examination Tongue' })).toBeTruthy();
  });
});
