import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { StrictMode } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { ConfirmProvider } from '../foundation/ui/ConfirmProvider';
import { ToastProvider } from '../foundation/ui/ToastProvider';
import type { RecordedQuery } from '../foundation/layout/fakeBackendClient';
import { InvoiceEditor } from './InvoiceEditor';

// The tables whose reads answer an error.
const failing = vi.hoisted(() => new Set<string>());
// The editor's writes, and whether the invoice read is answered as a draft.
const recorded = vi.hoisted(() => ({ queries: [] as RecordedQuery[], draft: false }));
const insertNumberedInvoice = vi.hoisted(() =>
  vi.fn(async () => ({ data: { id: 'inv-1' }, error: null })),
);
// An issued invoice of ₹1,000 with nothing paid yet.
const ISSUED = {
  invoices: [
    {
      id: 'inv-9',
      clinic_id: 'c1',
      patient_id: 'p1',
      invoice_number: 'INV-9',
      status: 'pending',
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
  const fake = createFakeBackend({
    table: (query) =>
      failing.has(query.table)
        ? { data: null, error: { message: 'connection lost' } }
        : recorded.draft && query.table === 'invoices'
          ? { data: [{ ...(ISSUED.invoices[0] as object), status: 'draft' }], error: null }
          : query.table === 'clinic_settings'
            ? { data: [{ gst_number: '27ABCDE1234F1Z5', gst_cgst_percent: 9 }], error: null }
            : { data: ISSUED[query.table] ?? [], error: null },
  });
  recorded.queries = fake.queries;
  return { backendClient: fake.client };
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
    // Enabled once the patient's visits, which a draft may be linked to, are read.
    await waitFor(() =>
      expect(screen.getByRole('button', { name: 'Create Draft Invoice' })).toBeEnabled(),
    );
  });

  it("finalises no draft at 0% GST when the clinic's rates could not be read", async () => {
    recorded.draft = true;
    failing.add('clinic_settings');
    try {
      const editor = await openIssued();
      const alert = await within(editor).findByRole('alert');
      expect(alert).toHaveTextContent("Could not load the clinic's GST rates.");
      await userEvent.click(within(editor).getByRole('button', { name: 'Generate final invoice' }));
      expect(
        await screen.findByText(/Could not finalize invoice: the clinic's GST rates/),
      ).toBeInTheDocument();
      expect(recorded.queries.filter((query) => query.action === 'update')).toEqual([]);

      failing.clear();
      await userEvent.click(within(alert).getByRole('button', { name: 'Try again' }));
      await waitFor(() => expect(within(editor).queryByRole('alert')).toBeNull());
      await userEvent.click(within(editor).getByRole('button', { name: 'Generate final invoice' }));
      await waitFor(() =>
        expect(recorded.queries.find((query) => query.action === 'update')?.values).toMatchObject({
          status: 'pending',
          cgst_percent: 9,
        }),
      );
    } finally {
      recorded.draft = false;
      failing.clear();
    }
  });

  it("sends no bill naming the clinic while the clinic's row could not be read", async () => {
    failing.add('clinic_settings');
    const before = recorded.queries.length;
    try {
      const editor = await openIssued();
      const alert = await within(editor).findByRole('alert');
      expect(alert).toHaveTextContent("Could not load the clinic's name.");
      await userEvent.click(within(editor).getByRole('button', { name: 'Send bill again' }));
      expect(await screen.findByText("The clinic's name is not read yet.")).toBeInTheDocument();
      // An issued invoice takes no new lines, so the price lists are not read for it.
      expect(recorded.queries.slice(before).map((query) => query.table)).not.toContain(
        'procedures',
      );
    } finally {
      failing.clear();
    }
  });

  it("makes no draft while the patient's visits, which it links, could not be read", async () => {
    insertNumberedInvoice.mockClear();
    insertNumberedInvoice.mockResolvedValueOnce({
      data: null,
      error: { message: 'invoice numbers ran out' },
    } as never);
    failing.add('appointments');
    try {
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
      const alert = (await screen.findByText(/Could not load this patient's visits/)).closest(
        '[role="alert"]',
      ) as HTMLElement;
      expect(screen.getByRole('button', { name: 'Create Draft Invoice' })).toBeDisabled();
      failing.clear();
      await userEvent.click(within(alert).getByRole('button', { name: 'Try again' }));
      await waitFor(() =>
        expect(screen.getByRole('button', { name: 'Create Draft Invoice' })).toBeEnabled(),
      );
      expect(insertNumberedInvoice).toHaveBeenCalledTimes(1);
    } finally {
      failing.clear();
    }
  });

  it('says a failed patient search with Try again, never as no patients, then offers the patient', async () => {
    failing.add('patients');
    ISSUED.patients = [{ id: 'p3', name: 'Meera Iyer', phone: '97' }];
    try {
      const user = userEvent.setup({ delay: null });
      render(
        <ToastProvider>
          <ConfirmProvider>
            <InvoiceEditor open onClose={() => undefined} />
          </ConfirmProvider>
        </ToastProvider>,
      );
      await user.type(await screen.findByPlaceholderText('Search by name or phone...'), 'Me');
      const alert = (await screen.findByText('Could not search patients: connection lost')).closest(
        '[role="alert"]',
      ) as HTMLElement;
      expect(screen.queryByRole('button', { name: /Meera Iyer/ })).toBeNull();
      failing.clear();
      await user.click(within(alert).getByRole('button', { name: 'Try again' }));
      await user.click(await screen.findByRole('button', { name: /Meera Iyer/ }));
      expect(screen.queryByText(/Could not search patients/)).toBeNull();
      expect(screen.getByRole('button', { name: 'Change' })).toBeInTheDocument();
    } finally {
      failing.clear();
      delete ISSUED.patients;
    }
  });

  it('says a price list that could not be read in the suggestions, not "No treatments found"', async () => {
    recorded.draft = true;
    failing.add('procedures');
    try {
      const editor = await openIssued();
      await userEvent.type(await within(editor).findByLabelText('Description'), 'Cle');
      const list = await within(editor).findByRole('listbox', { name: 'Matching treatments' });
      expect(await within(list).findByRole('alert')).toHaveTextContent(
        'Could not load the price list.',
      );
      expect(within(list).queryByText('No treatments found')).toBeNull();
      failing.clear();
      await userEvent.click(within(list).getByRole('button', { name: 'Try again' }));
      expect(await within(list).findByText('No treatments found')).toBeInTheDocument();
    } finally {
      recorded.draft = false;
      failing.clear();
    }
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
});
