import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { StrictMode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ConfirmProvider } from '../foundation/ui/ConfirmProvider';
import { ToastProvider } from '../foundation/ui/ToastProvider';
import { InvoiceEditor } from './InvoiceEditor';

// The tables whose reads answer an error.
const failing = vi.hoisted(() => new Set<string>());
const insertNumberedInvoice = vi.hoisted(() =>
  vi.fn(async () => ({ data: { id: 'inv-1' }, error: null })),
);
// The writes made, by table; and whether the invoice is still a draft.
const updates = vi.hoisted(() => [] as string[]);
const invoice = vi.hoisted(() => ({ status: 'pending' }));
// An issued invoice of ₹1,000 with nothing paid yet.
const ISSUED = {
  invoices: [
    {
      id: 'inv-9',
      clinic_id: 'c1',
      patient_id: 'p1',
      invoice_number: 'INV-9',
      get status() {
        return invoice.status;
      },
      total_amount: 1000,
      paid_amount: 0,
      discount: 0,
      created_at: '2026-12-01T10:00:00Z',
      patients: { name: 'Meera', phone: '98' },
    },
  ],
  invoice_items: [
    {
      id: 'i1',
      invoice_id: 'inv-9',
      description: 'Cleaning',
      qty: 1,
      unit_price: 1000,
      item_type: 'treatment',
      created_at: '2026-12-01T10:00:00Z',
    },
  ],
} as Record<string, unknown[]>;
vi.mock('../foundation/backend/backendClient', async () => {
  const { createFakeBackend } = await import('../foundation/layout/fakeBackendClient');
  return {
    backendClient: createFakeBackend({
      table: (query) => {
        if (query.action !== 'select') updates.push(query.table);
        return failing.has(query.table)
          ? { data: null, error: { message: 'connection lost' } }
          : { data: ISSUED[query.table] ?? [], error: null };
      },
    }).client,
  };
});
vi.mock('./invoiceNumbers', () => ({
  insertNumberedInvoice,
  invoiceCreationMessage: (error: { message: string }) => error.message,
}));
vi.mock('../foundation/clinic/useCurrentClinic', () => ({
  useCurrentClinic: () => ({ clinicId: 'c1', rootClinicId: 'c1', loading: false }),
}));
vi.mock('../foundation/permissions/usePermissions', () => ({
  usePermissions: () => ({ permissions: {}, loading: false, can: () => true }),
}));

/** The issued invoice open in the editor. */
async function openIssued() {
  render(
    <ToastProvider>
      <ConfirmProvider>
        <InvoiceEditor open onClose={() => undefined} invoiceId="inv-9" />
      </ConfirmProvider>
    </ToastProvider>,
  );
  return screen.findByRole('dialog', { name: 'Invoice' });
}

describe('InvoiceEditor', () => {
  it('creates one draft per opening, whatever fresh patient objects the host hands over', async () => {
    const editor = (open: boolean) => (
      <StrictMode>
        <ToastProvider>
          <ConfirmProvider>
            <InvoiceEditor
              open={open}
              onClose={() => undefined}
              initialPatient={{ id: 'p1', name: 'Meera', phone: '98' }}
            />
          </ConfirmProvider>
        </ToastProvider>
      </StrictMode>
    );
    const view = render(editor(true));
    view.rerender(editor(true));
    view.rerender(editor(true));
    await waitFor(() => expect(insertNumberedInvoice).toHaveBeenCalled());
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(insertNumberedInvoice).toHaveBeenCalledTimes(1);
  });

  it('falls back to the creation form, patient kept, when the draft cannot be made', async () => {
    insertNumberedInvoice.mockResolvedValueOnce({
      data: null,
      error: { message: 'invoice numbers ran out' },
    } as never);
    render(
      <ToastProvider>
        <ConfirmProvider>
          <InvoiceEditor
            open
            onClose={() => undefined}
            initialPatient={{ id: 'p2', name: 'Ravi Kumar', phone: '98' }}
          />
        </ConfirmProvider>
      </ToastProvider>,
    );
    expect(await screen.findByText('invoice numbers ran out')).toBeInTheDocument();
    expect(screen.queryByText('Creating invoice...')).toBeNull();
    expect(screen.getByText('Ravi Kumar')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Create Draft Invoice' })).toBeEnabled();
  });

  // Any of the invoice's four reads failing: no balance is drawn from what was not read.
  it.each(['invoices', 'invoice_items', 'invoice_discounts', 'invoice_payments'])(
    'says a failed read of %s with Try again, and draws the invoice once read',
    async (table) => {
      failing.add(table);
      const editor = await openIssued();
      const alert = await within(editor).findByRole('alert');
      expect(alert).toHaveTextContent('Could not load this invoice.');
      expect(within(editor).queryByText('Loading...')).toBeNull();
      expect(within(editor).queryByText(/Balance/)).toBeNull();
      failing.clear();
      await userEvent.click(within(alert).getByRole('button', { name: 'Try again' }));
      expect(await within(editor).findByText('Cleaning')).toBeInTheDocument();
      expect(within(editor).queryByRole('alert')).toBeNull();
    },
  );

  it('Escape puts away the discount form, then the payment panel, keeping what was typed', async () => {
    const user = userEvent.setup({ delay: null });
    const editor = await openIssued();
    await user.click(await within(editor).findByRole('button', { name: '+ Add discount' }));
    await user.type(within(editor).getByPlaceholderText('Amount'), '250');
    await user.keyboard('{Escape}');
    expect(within(editor).queryByPlaceholderText('Amount')).toBeNull();
    expect(screen.getByRole('dialog', { name: 'Invoice' })).toBeInTheDocument();

    await user.click(within(editor).getByRole('button', { name: '+ Record payment' }));
    let panel = screen.getByRole('dialog', { name: 'Record payment' });
    await user.click(within(panel).getByRole('button', { name: 'Part payment' }));
    await user.type(within(panel).getByLabelText('Amount Received'), '123');
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('dialog', { name: 'Record payment' })).toBeNull();
    expect(screen.getByRole('dialog', { name: 'Invoice' })).toBeInTheDocument();

    await user.click(within(editor).getByRole('button', { name: '+ Record payment' }));
    panel = screen.getByRole('dialog', { name: 'Record payment' });
    expect(within(panel).getByLabelText('Amount Received')).toHaveValue(123);
  });

  // A draft's totals hang on the clinic's GST rates and its new lines on the price lists.
  describe('a draft whose reads fail', () => {
    beforeEach(() => {
      invoice.status = 'draft';
      updates.length = 0;
    });
    afterEach(() => {
      invoice.status = 'pending';
      failing.clear();
    });

    it('says failed GST rates with Try again and issues nothing until they are read', async () => {
      failing.add('clinic_settings');
      const editor = await openIssued();
      const alert = await within(editor).findByRole('alert');
      expect(alert).toHaveTextContent("Could not load the clinic's GST rates: connection lost");
      expect(within(editor).queryByText('Total amount')).toBeNull();
      expect(within(editor).getByText('Draft total').parentElement).toHaveTextContent('—');
      const generate = within(editor).getByRole('button', { name: 'Generate final invoice' });
      await userEvent.click(generate);
      expect(await screen.findByText(/GST rates could not be read/)).toBeInTheDocument();
      expect(updates).toEqual([]);

      failing.clear();
      await userEvent.click(within(alert).getByRole('button', { name: 'Try again' }));
      expect(await within(editor).findByText('Total amount')).toBeInTheDocument();
      await userEvent.click(generate);
      await waitFor(() => expect(updates).toEqual(['invoices']));
    });

    it.each(['procedures', 'medication_pricing'])(
      'says failed price lists (%s) with Try again, never as no treatment found',
      async (table) => {
        failing.add(table);
        const editor = await openIssued();
        const alert = await within(editor).findByRole('alert');
        expect(alert).toHaveTextContent('Could not load the treatment and medication price lists');
        await userEvent.type(within(editor).getByLabelText('Description'), 'Clean');
        const list = within(editor).getByRole('listbox');
        expect(list).toHaveTextContent('The price lists could not be read.');
        expect(list).not.toHaveTextContent(/No treatments found/);

        failing.clear();
        await userEvent.click(within(alert).getByRole('button', { name: 'Try again' }));
        await waitFor(() => expect(within(editor).queryByRole('alert')).toBeNull());
        expect(updates).toEqual([]);
      },
    );
  });
});
