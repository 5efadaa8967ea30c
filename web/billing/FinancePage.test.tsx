import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { RecordedQuery } from '../foundation/layout/fakeBackendClient';
import { ConfirmProvider } from '../foundation/ui/ConfirmProvider';
import { ToastProvider } from '../foundation/ui/ToastProvider';
import { FinancePage } from './FinancePage';
import { clinicToday } from './financeDates';

const state = vi.hoisted(() => ({
  flags: new Set(['read', 'write', 'edit', 'delete']),
  queries: [] as RecordedQuery[],
  rpcCalls: [] as [string, Record<string, unknown>][],
  editorOpenings: [] as (string | null)[],
  failing: new Set<string>(),
  figures: {} as Record<string, number>,
  saved: null as null | ((id?: string) => void),
  channels: [] as { topic: string; callback: () => void; removed: boolean }[],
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

const FIGURES = {
  collected: 1300,
  billed: 1980,
  outstanding: 680,
  count: 2,
  paid_count: 1,
  paid_billed: 800,
  owed: 680,
  owing_invoices: 1,
  owing_patients: 1,
};

// The finance procedures answer from the rows above, as the server would; a name in
// `state.failing` answers an error instead.
const answer = (name: string, args: Record<string, unknown>) => {
  if (state.failing.has(name)) return { data: null, error: { message: 'connection lost' } };
  const search = String(args.p_search ?? '').toLowerCase();
  switch (name) {
    case 'finance_invoice_figures':
      return { data: state.figures, error: null };
    case 'finance_ledger_totals':
      return args.p_since
        ? { data: { money_in: 0, money_out: 0, net: 0, count: 0 }, error: null }
        : { data: { money_in: 500, money_out: 300, net: 200, count: 2 }, error: null };
    case 'finance_invoice_page':
      return {
        data: ROWS.invoices.filter((row) =>
          `${(row as { patients: { name: string } }).patients.name}\u0000${(row as { invoice_number: string }).invoice_number}`
            .toLowerCase()
            .includes(search),
        ),
        error: null,
      };
    case 'finance_ledger_page':
      return {
        data: args.p_since
          ? []
          : ROWS.ledger_entries.filter((row) =>
              (row as { entity_name: string }).entity_name.toLowerCase().includes(search),
            ),
        error: null,
      };
  }
  return { data: null, error: null };
};

vi.mock('../foundation/backend/backendClient', async () => {
  const { createFakeBackend } = await import('../foundation/layout/fakeBackendClient');
  const fake = createFakeBackend({
    table: (query) =>
      state.failing.has(query.table)
        ? { data: null, error: { message: 'connection lost' } }
        : { data: ROWS[query.table] ?? [], error: null },
    rpc: (name, args) => answer(name, args),
  });
  state.queries = fake.queries;
  state.rpcCalls = fake.rpcCalls;
  state.channels = fake.channels;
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
  InvoiceEditor: ({
    open,
    invoiceId,
    onSaved,
  }: {
    open: boolean;
    invoiceId: string | null;
    onSaved(id?: string): void;
  }) => {
    state.saved = onSaved;
    if (open) state.editorOpenings.push(invoiceId);
    return open ? (
      <div role="dialog" aria-label="Invoice">
        {invoiceId ?? 'new'}
      </div>
    ) : null;
  },
}));

beforeEach(() => {
  state.figures = { ...FIGURES };
});

afterEach(() => {
  state.flags = new Set(['read', 'write', 'edit', 'delete']);
  state.editorOpenings.length = 0;
  state.failing.clear();
});

const calls = (name: string, from = 0) =>
  state.rpcCalls.slice(from).filter(([called]) => called === name);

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

  it("reads the day's money in first, then a page of each long list and its server-counted figures", async () => {
    const earlier = state.queries.length;
    const from = state.rpcCalls.length;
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
    expect(state.rpcCalls.slice(from)).toEqual([]);
    for (const tab of ['Petty cash', 'Vendors', 'All payments', 'Ledger']) {
      fireEvent.click(screen.getByRole('tab', { name: tab }));
      await screen.findByRole('tab', { name: tab, selected: true });
    }
    await screen.findByRole('table', { name: 'Ledger' });
    for (const table of ['petty_cash_entries', 'vendors']) {
      expect(reads(table).map((query) => query.filters)).toEqual([[['eq', 'clinic_id', 'root']]]);
    }
    // No table read of the invoices or the whole cash book: pages and counted figures only.
    expect(reads('invoices')).toHaveLength(0);
    expect(reads('ledger_entries')).toHaveLength(1);
    expect(calls('finance_invoice_page', from).map(([, args]) => args)).toEqual([
      expect.objectContaining({ p_limit: 50, p_search: null }),
    ]);
    expect(calls('finance_invoice_figures', from)).toHaveLength(1);
    expect(calls('finance_ledger_page', from)).toHaveLength(1);
    expect(calls('finance_ledger_totals', from)).toHaveLength(1);
  });

  it("asks the server for each tab's search and keeps one search across tabs", async () => {
    renderPage();
    fireEvent.click(await screen.findByRole('tab', { name: 'All payments' }));
    const invoices = await screen.findByRole('table', { name: 'Invoices' });
    expect(within(invoices).getAllByRole('row')).toHaveLength(3);
    fireEvent.change(screen.getByPlaceholderText('Search transactions...'), {
      target: { value: '0001' },
    });
    await waitFor(() =>
      expect(
        within(screen.getByRole('table', { name: 'Invoices' })).getAllByRole('row'),
      ).toHaveLength(2),
    );
    expect(screen.getByText('Meera Iyer')).toBeInTheDocument();
    expect(calls('finance_invoice_page').at(-1)?.[1]).toMatchObject({ p_search: '0001' });
    fireEvent.click(screen.getByRole('tab', { name: 'Ledger' }));
    expect(screen.getByPlaceholderText('Search transactions...')).toHaveValue('0001');
    expect(await screen.findByText('No ledger entries found.')).toBeInTheDocument();
    fireEvent.change(screen.getByPlaceholderText('Search transactions...'), {
      target: { value: 'DEPOT' },
    });
    const ledger = await screen.findByRole('table', { name: 'Ledger' });
    expect(within(ledger).getAllByRole('row')).toHaveLength(2);
  });

  it('says a failed read and shows no figure it did not read', async () => {
    state.failing = new Set(['finance_invoice_figures', 'finance_invoice_page']);
    renderPage();
    fireEvent.click(await screen.findByRole('tab', { name: 'All payments' }));
    expect(await screen.findAllByText('Could not load the invoices.')).not.toHaveLength(0);
    expect(screen.queryByText('No invoices found.')).toBeNull();
    expect(screen.queryByText(/₹0/)).toBeNull();
    expect(screen.getAllByText('—')).toHaveLength(4);
  });

  // Each read of the page failing alone: its failure is said with Try again and nothing in
  // its place reads as none; once the server answers again, Try again shows what it read.
  it.each([
    [
      "Today's Collection",
      'ledger_entries',
      "Could not load the day's collections.",
      'No payments collected today',
    ],
    ['All payments', 'finance_invoice_page', 'Could not load the invoices.', 'INV-2026-0002'],
    ['All payments', 'finance_invoice_figures', 'Could not load the invoices.', '₹680'],
    ['Ledger', 'finance_ledger_page', 'Could not load the cash book.', 'Dental Depot'],
    ['Ledger', 'finance_ledger_totals', 'Could not load the cash book.', 'in surplus'],
    [
      'Petty cash',
      'petty_cash_entries',
      'Could not load the drawer.',
      'No petty cash entries found.',
    ],
    ['Vendors', 'vendors', 'Could not load the vendors.', 'No vendors yet'],
  ])('%s, its read %s failing, offers Try again', async (tab, read, message, shown) => {
    state.failing = new Set([read]);
    renderPage();
    fireEvent.click(await screen.findByRole('tab', { name: tab }));
    const alert = (await screen.findAllByRole('alert')).find((node) =>
      node.textContent?.includes(message),
    );
    expect(alert).toBeDefined();
    expect(screen.queryByText(/^No .* (found\.?|yet)$|^No payments collected today$/)).toBeNull();
    expect(screen.queryByText('₹0')).toBeNull();
    state.failing.clear();
    fireEvent.click(within(alert!).getByRole('button', { name: 'Try again' }));
    expect((await screen.findAllByText(shown)).length).toBeGreaterThan(0);
    await waitFor(() => expect(screen.queryByText(message)).toBeNull());
  });

  it.each([
    ['Ledger', 'Net', 'finance_ledger_page', /^Net/, '-₹300'],
    ['Ledger', 'Money in', 'finance_ledger_totals', /^Money in/, '₹500'],
    ['All payments', 'Outstanding', 'finance_invoice_figures', /^Outstanding/, /1 patient/],
  ])(
    '%s: the %s breakdown, its read %s failing, offers Try again',
    async (tab, title, read, card, shown) => {
      renderPage();
      fireEvent.click(await screen.findByRole('tab', { name: tab }));
      await screen.findByRole('table');
      state.failing = new Set([read]);
      fireEvent.click(await screen.findByRole('button', { name: card }));
      const panel = screen.getByRole('dialog', { name: title });
      const alert = await within(panel).findByRole('alert');
      expect(alert).toHaveTextContent('Could not load this breakdown.');
      expect(within(panel).queryByText('Nothing here yet.')).toBeNull();
      state.failing.clear();
      fireEvent.click(within(alert).getByRole('button', { name: 'Try again' }));
      expect((await within(panel).findAllByText(shown)).length).toBeGreaterThan(0);
      await waitFor(() => expect(within(panel).queryByRole('alert')).toBeNull());
    },
  );

  it("reads its figures and rows again when the editor saves a change to an invoice's money", async () => {
    renderPage();
    fireEvent.click(await screen.findByRole('tab', { name: 'All payments' }));
    expect(await screen.findByText('₹680')).toBeInTheDocument();
    // A ₹680 discount settles the partial invoice.
    state.figures = { ...FIGURES, outstanding: 0, paid_count: 2, owed: 0, owing_invoices: 0 };
    const pages = calls('finance_invoice_page').length;
    act(() => state.saved?.('i2'));
    // Read again in place: the rows and figures stay until the new ones answer.
    expect(screen.getByRole('table', { name: 'Invoices' })).toBeInTheDocument();
    expect(screen.getByText('₹680')).toBeInTheDocument();
    expect(await screen.findByText('₹0')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: /Paid Invoices/ })).toHaveTextContent('2');
    expect(calls('finance_invoice_page').length).toBeGreaterThan(pages);
  });

  it('reads its figures again when the change channel tells of money changed elsewhere', async () => {
    renderPage();
    fireEvent.click(await screen.findByRole('tab', { name: 'All payments' }));
    expect(await screen.findByText('₹680')).toBeInTheDocument();
    state.figures = { ...FIGURES, outstanding: 180, collected: 1800 };
    const channel = state.channels.filter((entry) => !entry.removed).at(-1)!;
    expect(channel.topic).toBe('finance:money:branch');
    act(() => channel.callback());
    expect(await screen.findByText('₹180')).toBeInTheDocument();
    expect(screen.getByText('₹1,800')).toBeInTheDocument();
  });

  it('counts the patients who owe as the server counted them, namesakes apart', async () => {
    state.figures = { ...FIGURES, owed: 1500, owing_invoices: 2, owing_patients: 2 };
    renderPage();
    fireEvent.click(await screen.findByRole('tab', { name: 'All payments' }));
    fireEvent.click(await screen.findByRole('button', { name: /^Outstanding/ }));
    const panel = screen.getByRole('dialog', { name: 'Outstanding' });
    expect(await within(panel).findByText(/2 patients/)).toBeInTheDocument();
    expect(calls('finance_invoice_page').at(-1)?.[1]).toMatchObject({
      p_filter: 'unpaid',
      p_oldest_first: true,
      p_since: null,
    });
  });

  it('offers only the controls the finance flags allow', async () => {
    state.flags = new Set(['read']);
    renderPage();
    await screen.findByText('No payments collected today');
    expect(screen.queryByRole('button', { name: 'Add Transaction' })).toBeNull();
    fireEvent.click(screen.getByRole('tab', { name: 'Ledger' }));
    await screen.findByRole('table', { name: 'Ledger' });
    await screen.findByRole('button', { name: 'View Invoice' });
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
    expect(await within(panel).findByText('₹200')).toBeInTheDocument();
    expect(await within(panel).findByText('-₹300')).toBeInTheDocument();
    fireEvent.click(within(panel).getByRole('button', { name: 'Today' }));
    expect(await within(panel).findByText('Nothing here yet.')).toBeInTheDocument();
    expect(calls('finance_ledger_page').at(-1)?.[1]).toMatchObject({ p_since: clinicToday() });
  });
});
