import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { RecordedQuery } from '../foundation/layout/fakeBackendClient';
import { ConfirmProvider } from '../foundation/ui/ConfirmProvider';
import { ToastProvider } from '../foundation/ui/ToastProvider';
import { FinancePage } from './FinancePage';
import { clinicToday } from './financeDates';

const state = vi.hoisted(() => ({
  flags: new Set(['read', 'write', 'edit', 'delete']),
  queries: [] as RecordedQuery[],
  editorOpenings: [] as (string | null)[],
}));

const ROWS: Record<string, unknown[]> = {
  invoices: [
    {
      id: 'i2',
      invoice_number: 'INV-2026-0002',
      patient_id: 'p2-abcdef',
      total_amount: 1180,
      paid_amount: 500,
      status: 'partial',
      created_at: '2026-12-14T10:00:00Z',
      patients: { name: 'Ravi Kumar', phone: '9876543210' },
    },
    {
      id: 'i1',
      invoice_number: 'INV-2026-0001',
      patient_id: 'p1-abcdef',
      total_amount: 800,
      paid_amount: 800,
      status: 'paid',
      created_at: '2026-12-01T10:00:00Z',
      patients: { name: 'Meera Iyer', phone: null },
    },
  ],
  ledger_entries: [
    {
      id: 'l2',
      entry_date: '2026-12-14',
      entity_type: 'expense',
      entity_name: 'Dental Depot',
      description: 'Gloves',
      category: 'Dental materials',
      amount: 300,
      direction: 'out',
      payment_method: 'Cash',
      created_at: '2026-12-14T11:00:00Z',
    },
    {
      id: 'l1',
      entry_date: '2026-12-14',
      entity_type: 'invoice',
      entity_name: 'Ravi Kumar',
      description: 'Payment for INV-2026-0002',
      category: 'Patient Payment',
      amount: 500,
      direction: 'in',
      payment_method: 'UPI',
      invoice_id: 'i2',
      created_at: '2026-12-14T10:30:00Z',
    },
  ],
};

vi.mock('../foundation/backend/backendClient', async () => {
  const { createFakeBackend } = await import('../foundation/layout/fakeBackendClient');
  const fake = createFakeBackend({
    table: (query) => ({ data: ROWS[query.table] ?? [], error: null }),
  });
  state.queries = fake.queries;
  return { backendClient: fake.client };
});
vi.mock('../foundation/clinic/useCurrentClinic', () => ({
  useCurrentClinic: () => ({ clinicId: 'branch', rootClinicId: 'root', loading: false }),
}));
vi.mock('../foundation/permissions/usePermissions', () => ({
  usePermissions: () => ({
    permissions: {},
    loading: false,
    can: (module: string, action: string) => module === 'finance' && state.flags.has(action),
  }),
}));
vi.mock('./InvoiceEditor', () => ({
  InvoiceEditor: ({ open, invoiceId }: { open: boolean; invoiceId: string | null }) => {
    if (open) state.editorOpenings.push(invoiceId);
    return open ? (
      <div role="dialog" aria-label="Invoice">
        {invoiceId ?? 'new'}
      </div>
    ) : null;
  },
}));

afterEach(() => {
  state.flags = new Set(['read', 'write', 'edit', 'delete']);
  state.editorOpenings.length = 0;
});

const renderPage = (props: Partial<Parameters<typeof FinancePage>[0]> = {}) =>
  render(
    <ToastProvider>
      <ConfirmProvider>
        <FinancePage openNewInvoiceOnMount={false} onOpenedNewInvoice={() => {}} {...props} />
      </ConfirmProvider>
    </ToastProvider>,
  );

describe('FinancePage', () => {
  it('opens the creation form at once when asked and tells the shell once', async () => {
    const onOpenedNewInvoice = vi.fn();
    renderPage({ openNewInvoiceOnMount: true, onOpenedNewInvoice });
    expect(await screen.findByRole('dialog', { name: 'Invoice' })).toHaveTextContent('new');
    expect(onOpenedNewInvoice).toHaveBeenCalledTimes(1);
  });

  it("reads the day's money in first, and each other list whole once its tab is shown", async () => {
    const earlier = state.queries.length;
    const reads = (table: string) =>
      state.queries.slice(earlier).filter((query) => query.table === table);
    renderPage();
    await screen.findByText('No payments collected today');
    expect(reads('ledger_entries').map((query) => query.filters)).toEqual([
      [
        ['eq', 'entry_date', clinicToday()],
        ['eq', 'direction', 'in'],
      ],
    ]);
    for (const table of ['invoices', 'petty_cash_entries', 'vendors']) {
      expect(reads(table)).toHaveLength(0);
    }
    for (const tab of ['Petty cash', 'Vendors', 'Petty cash', 'All payments', 'Ledger']) {
      fireEvent.click(screen.getByRole('tab', { name: tab }));
      await screen.findByRole('tab', { name: tab, selected: true });
    }
    await waitFor(() => expect(reads('ledger_entries')).toHaveLength(2));
    for (const table of ['petty_cash_entries', 'vendors']) {
      expect(reads(table).map((query) => query.filters)).toEqual([[['eq', 'clinic_id', 'root']]]);
    }
    for (const table of ['invoices', 'ledger_entries']) {
      expect(
        reads(table)
          .map((query) => query.filters)
          .at(-1),
      ).toEqual([]);
    }
    expect(reads('invoices')).toHaveLength(1);
  });

  it('keeps one search across tabs and filters each list by its own text', async () => {
    renderPage();
    fireEvent.click(await screen.findByRole('tab', { name: 'All payments' }));
    const invoices = await screen.findByRole('table', { name: 'Invoices' });
    await waitFor(() => expect(within(invoices).getAllByRole('row')).toHaveLength(3));
    fireEvent.change(screen.getByPlaceholderText('Search transactions...'), {
      target: { value: '0001' },
    });
    expect(within(invoices).getAllByRole('row')).toHaveLength(2);
    expect(within(invoices).getByText('Meera Iyer')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('tab', { name: 'Ledger' }));
    expect(screen.getByPlaceholderText('Search transactions...')).toHaveValue('0001');
    // The cash book is read as its tab first shows.
    expect(await screen.findByText('No ledger entries found.')).toBeInTheDocument();
    fireEvent.change(screen.getByPlaceholderText('Search transactions...'), {
      target: { value: 'DEPOT' },
    });
    const ledger = screen.getByRole('table', { name: 'Ledger' });
    expect(within(ledger).getAllByRole('row')).toHaveLength(2);
  });

  it('offers only the controls the finance flags allow', async () => {
    state.flags = new Set(['read']);
    renderPage();
    await screen.findByText('No payments collected today');
    expect(screen.queryByRole('button', { name: 'Add Transaction' })).toBeNull();
    fireEvent.click(screen.getByRole('tab', { name: 'Ledger' }));
    await screen.findByRole('table', { name: 'Ledger' });
    expect(screen.queryByRole('button', { name: 'Add Expense' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Delete entry' })).toBeNull();
    expect(screen.getAllByRole('button', { name: 'View Invoice' })).toHaveLength(1);
    expect(screen.getByRole('button', { name: 'Export' })).toBeInTheDocument();
  });

  it('opens a breakdown on All time and lets the period change', async () => {
    renderPage();
    fireEvent.click(await screen.findByRole('tab', { name: 'Ledger' }));
    fireEvent.click(await screen.findByRole('button', { name: /^Net/ }));
    const panel = screen.getByRole('dialog', { name: 'Net' });
    expect(within(panel).getByRole('button', { name: 'All time' })).toHaveAttribute(
      'aria-pressed',
      'true',
    );
    expect(within(panel).getByText('₹200')).toBeInTheDocument();
    expect(within(panel).getByText('-₹300')).toBeInTheDocument();
    fireEvent.click(within(panel).getByRole('button', { name: 'Today' }));
    expect(within(panel).getByText('Nothing here yet.')).toBeInTheDocument();
  });
});
