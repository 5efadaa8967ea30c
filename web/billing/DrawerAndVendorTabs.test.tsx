// The drawer and vendor tabs as the finance page shows them, over an in-memory backend: the
// page reads the rows of the root clinic and reads them again after every change.
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ConfirmProvider } from '../foundation/ui/ConfirmProvider';
import { ToastProvider } from '../foundation/ui/ToastProvider';
import { FinancePage } from './FinancePage';
import { createMemoryBackend } from './memoryBackend';

const memory = vi.hoisted(() => ({
  current: null as ReturnType<typeof createMemoryBackend> | null,
}));
const rights = vi.hoisted(() => ({ allowed: new Set(['write', 'edit', 'delete']) }));

vi.mock('../foundation/backend/backendClient', () => ({
  get backendClient() {
    return memory.current!.client;
  },
}));
vi.mock('../foundation/permissions/usePermissions', () => ({
  usePermissions: () => ({
    permissions: {},
    loading: false,
    can: (module: string, action: string) =>
      module === 'finance' && (action === 'read' || rights.allowed.has(action)),
  }),
}));

const entry = (
  id: string,
  kind: string,
  direction: string,
  amount: number,
  what_for: string,
  minute: number,
) => ({
  id,
  clinic_id: 'root-1',
  kind,
  direction,
  amount,
  what_for,
  category: kind === 'spend' ? 'Other' : null,
  entry_date: '2026-03-01',
  created_at: `2026-03-01T08:${String(minute).padStart(2, '0')}:00.000Z`,
});

const vendor = (id: string, name: string, amount_owed: number, extra: object = {}) => ({
  id,
  clinic_id: 'root-1',
  name,
  category: 'Dental Lab',
  contact_person: null,
  phone: null,
  email: null,
  gst_number: null,
  address: null,
  amount_owed,
  created_at: `2026-01-0${id.slice(-1)}T00:00:00.000Z`,
  ...extra,
});

vi.mock('../foundation/clinic/useCurrentClinic', () => ({
  useCurrentClinic: () => ({ clinicId: 'branch-1', rootClinicId: 'root-1', loading: false }),
}));
vi.mock('./InvoiceEditor', () => ({ InvoiceEditor: () => null }));

beforeEach(() => {
  rights.allowed = new Set(['write', 'edit', 'delete']);
  memory.current = createMemoryBackend({
    petty_cash_entries: [
      entry('t1', 'topup', 'in', 5000, 'Into the drawer', 1),
      entry('s1', 'spend', 'out', 200, 'Tea and biscuits', 2),
      // A branch's own entry is not the shared drawer's.
      { ...entry('b1', 'topup', 'in', 999, 'Branch float', 3), clinic_id: 'branch-1' },
    ],
    vendors: [
      vendor('v1', 'Smile Lab', 1500, {
        gst_number: '27ABCDE1234F1Z5',
        phone: '9876543210',
        contact_person: 'Ravi',
        address: 'Pune',
      }),
      vendor('v2', '50% Supplies', 0, { email: 'sales@fifty.test' }),
      vendor('v3', '500 Supplies', -200),
      // A vendor filed under a branch is not the shared list's.
      { ...vendor('v4', 'Branch Lab', 700), clinic_id: 'branch-1' },
    ],
  });
});

// The tab as the finance page shows it: the page reads the rows and reloads after a change.
function renderTab(tab: 'Petty cash' | 'Vendors') {
  render(
    <ToastProvider>
      <ConfirmProvider>
        <FinancePage openNewInvoiceOnMount={false} onOpenedNewInvoice={() => {}} />
      </ConfirmProvider>
    </ToastProvider>,
  );
  fireEvent.click(screen.getByRole('tab', { name: tab }));
}

const card = (title: string) => screen.getByText(title).closest('button')!;

describe('PettyCashTab', () => {
  it("shows the root clinic's drawer with its figures and running balances", async () => {
    renderTab('Petty cash');
    expect(screen.getByText('Loading...')).toBeInTheDocument();
    await screen.findByText('Tea and biscuits');
    expect(card('In the drawer')).toHaveTextContent('₹4,800');
    expect(card('Spent')).toHaveTextContent('₹200');
    expect(card('Topped up')).toHaveTextContent('₹5,000');
    expect(screen.queryByText('Branch float')).not.toBeInTheDocument();
    const rows = screen.getAllByRole('row').slice(1);
    expect(rows.map((row) => within(row).getAllByRole('cell')[5].textContent)).toEqual([
      '₹4,800.00',
      '₹5,000.00',
    ]);

    fireEvent.change(screen.getByPlaceholderText('Search the drawer...'), {
      target: { value: 'DRAWER' },
    });
    const [, only] = screen.getAllByRole('row');
    expect(screen.getAllByRole('row')).toHaveLength(2);
    expect(within(only).getAllByRole('cell')[5]).toHaveTextContent('₹5,000.00');
    fireEvent.change(screen.getByPlaceholderText('Search the drawer...'), {
      target: { value: 'zzz' },
    });
    expect(screen.getByText('No petty cash entries found.')).toBeInTheDocument();
  });

  it('records a spend under the root clinic, keeping what was typed while it is refused', async () => {
    renderTab('Petty cash');
    await screen.findByText('Tea and biscuits');
    const ledgerReads = () =>
      memory.current!.requests.filter((r) => r.table === 'rpc/finance_ledger_page').length;
    const readsBefore = ledgerReads();
    fireEvent.click(screen.getByRole('button', { name: 'Record a spend' }));
    const dialog = screen.getByRole('dialog', { name: 'Record a spend' });
    fireEvent.change(within(dialog).getByLabelText('What for'), { target: { value: 'Gloves' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save' }));
    expect(within(dialog).getByRole('alert')).toHaveTextContent('Enter a valid amount.');
    expect(within(dialog).getByLabelText('What for')).toHaveValue('Gloves');

    fireEvent.change(within(dialog).getByLabelText('Amount (₹)'), { target: { value: '350.5' } });
    fireEvent.change(within(dialog).getByLabelText('Category'), {
      target: { value: 'Housekeeping' },
    });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save' }));
    await screen.findByText('Recorded.');
    expect(memory.current!.writes('petty_cash_entries').map((w) => w.body)).toEqual([
      {
        kind: 'spend',
        what_for: 'Gloves',
        category: 'Housekeeping',
        direction: 'out',
        amount: 350.5,
        clinic_id: 'root-1',
      },
    ]);
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    await waitFor(() => expect(card('In the drawer')).toHaveTextContent('₹4,450'));
    // A spend also writes its cash-book row on the server: the page reads the cash book
    // again before it shows it.
    fireEvent.click(screen.getByRole('tab', { name: 'Ledger' }));
    await waitFor(() => expect(ledgerReads()).toBe(readsBefore + 1));
    expect(await screen.findByRole('tab', { name: 'Ledger', selected: true })).toBeInTheDocument();
  });

  it('closes the day against the shown balance and keeps the dialog open on a backend refusal', async () => {
    renderTab('Petty cash');
    await screen.findByText('Tea and biscuits');
    fireEvent.click(screen.getByRole('button', { name: 'More' }));
    fireEvent.click(screen.getByRole('menuitem', { name: /Close the day/ }));
    const dialog = screen.getByRole('dialog', { name: 'Close the day' });
    expect(dialog).toHaveTextContent('Record says ₹4,800 should be in the drawer.');
    const counted = within(dialog).getByLabelText('Counted in drawer (₹)');
    expect(counted).toHaveValue(4800);
    fireEvent.change(counted, { target: { value: '4750' } });
    memory.current!.intercept((request) =>
      request.method === 'POST'
        ? { status: 403, body: { message: 'Not allowed here.' } }
        : undefined,
    );
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save' }));
    expect(await within(dialog).findByRole('alert')).toHaveTextContent('Not allowed here.');
    expect(counted).toHaveValue(4750);
    memory.current!.intercept(() => undefined);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save' }));
    await screen.findByText('Recorded.');
    expect(memory.current!.rows('petty_cash_entries').at(-1)).toMatchObject({
      kind: 'adjustment',
      what_for: 'Day close — recount',
      direction: 'out',
      amount: 50,
    });
  });

  it('removes an entry after asking, and opens a card breakdown', async () => {
    renderTab('Petty cash');
    await screen.findByText('Tea and biscuits');
    fireEvent.click(screen.getAllByRole('button', { name: 'Delete entry' })[0]);
    fireEvent.click(await screen.findByRole('button', { name: 'Delete' }));
    await screen.findByText('Entry removed.');
    await waitFor(() => expect(screen.queryByText('Tea and biscuits')).not.toBeInTheDocument());

    fireEvent.click(card('Topped up'));
    const panel = screen.getByRole('dialog', { name: 'Topped up' });
    expect(within(panel).getByRole('button', { name: 'All time' })).toHaveAttribute(
      'aria-pressed',
      'true',
    );
    expect(panel).toHaveTextContent('Recent entries');
    expect(panel).toHaveTextContent('Into the drawer');
  });

  it('offers no writing controls without the finance write and delete rights', async () => {
    rights.allowed = new Set();
    renderTab('Petty cash');
    await screen.findByText('Tea and biscuits');
    for (const name of ['More', 'Record a spend', 'Top up the float', 'Delete entry']) {
      expect(screen.queryByRole('button', { name })).not.toBeInTheDocument();
    }
  });
});

const rowOf = (name: string) => screen.getByText(name).closest('tr')!;

describe('VendorsTab', () => {
  it('lists the vendors newest first with balances, status and contact', async () => {
    renderTab('Vendors');
    await screen.findByText('Smile Lab');
    expect(screen.getByText('Owed to vendors').parentElement).toHaveTextContent('₹1,300');
    const names = screen
      .getAllByRole('row')
      .slice(1)
      .map((row) => within(row).getAllByRole('cell')[0].textContent);
    expect(names).toEqual(['500 Supplies', '50% Supplies', 'Smile LabGST 27ABCDE1234F1Z5']);
    expect(rowOf('Smile Lab')).toHaveTextContent('9876543210');
    expect(rowOf('Smile Lab')).toHaveTextContent('Owing');
    expect(rowOf('50% Supplies')).toHaveTextContent('sales@fifty.test');
    expect(rowOf('500 Supplies')).toHaveTextContent('-₹200');
    expect(rowOf('500 Supplies')).toHaveTextContent('Settled');
  });

  it('books a bill for a typed new name, found through a literal search', async () => {
    renderTab('Vendors');
    await screen.findByText('Smile Lab');
    fireEvent.click(screen.getByRole('button', { name: 'Add Transaction' }));
    const dialog = screen.getByRole('dialog', { name: 'Add Transaction' });
    const search = within(dialog).getByPlaceholderText(
      'Search existing vendors, or type a new name...',
    );
    fireEvent.change(search, { target: { value: '50%' } });
    expect(await within(dialog).findByRole('button', { name: '50% Supplies' })).toBeInTheDocument();
    expect(within(dialog).queryByRole('button', { name: '500 Supplies' })).not.toBeInTheDocument();
    fireEvent.change(search, { target: { value: 'Lab*' } });
    expect(
      await within(dialog).findByText('No match — this will add "Lab*" as a new vendor.'),
    ).toBeInTheDocument();
    const searches = memory.current!.requests.filter(
      (r) => r.table === 'vendors' && r.params.has('name'),
    );
    expect(searches.map((r) => r.params.get('name'))).toEqual(['ilike.*50%*', 'ilike.*Lab\\**']);

    fireEvent.change(within(dialog).getByLabelText('Amount (₹)'), { target: { value: '2500' } });
    fireEvent.change(within(dialog).getByLabelText('Date'), { target: { value: '' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save transaction' }));
    expect(within(dialog).getByRole('alert')).toHaveTextContent(
      'Choose the date of the transaction.',
    );
    expect(search).toHaveValue('Lab*');
    fireEvent.change(within(dialog).getByLabelText('Date'), { target: { value: '2026-03-04' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save transaction' }));
    await screen.findByText('Bill recorded.');
    expect(memory.current!.rows('vendors').find((v) => v.name === 'Lab*')).toMatchObject({
      category: 'General',
      clinic_id: 'root-1',
      amount_owed: 2500,
    });
    expect(memory.current!.rows('vendor_transactions')).toEqual([
      expect.objectContaining({ entry_date: '2026-03-04', source: 'manual', clinic_id: 'root-1' }),
    ]);
    expect(await screen.findByText('Lab*')).toBeInTheDocument();
  });

  it('drops the answer of a search overtaken by more typing', async () => {
    renderTab('Vendors');
    await screen.findByText('Smile Lab');
    let releaseFirst!: () => void;
    const held = new Promise<void>((resolve) => (releaseFirst = resolve));
    memory.current!.intercept(async (request) => {
      if (request.params.get('name') !== 'ilike.*Sm*') return undefined;
      await held;
      return { status: 200, body: [{ id: 'stale', name: 'Stale answer' }] };
    });
    fireEvent.click(screen.getByRole('button', { name: 'Add Transaction' }));
    const dialog = screen.getByRole('dialog', { name: 'Add Transaction' });
    const search = within(dialog).getByPlaceholderText(
      'Search existing vendors, or type a new name...',
    );
    fireEvent.change(search, { target: { value: 'Sm' } });
    await waitFor(() =>
      expect(memory.current!.requests.some((r) => r.params.get('name') === 'ilike.*Sm*')).toBe(
        true,
      ),
    );
    fireEvent.change(search, { target: { value: 'Smile' } });
    expect(await within(dialog).findByRole('button', { name: 'Smile Lab' })).toBeInTheDocument();
    await act(async () => releaseFirst());
    expect(within(dialog).queryByText('Stale answer')).not.toBeInTheDocument();

    fireEvent.click(within(dialog).getByRole('button', { name: 'Smile Lab' }));
    fireEvent.change(within(dialog).getByLabelText('Type'), { target: { value: 'payment' } });
    fireEvent.change(within(dialog).getByLabelText('Amount (₹)'), { target: { value: '0' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save transaction' }));
    expect(within(dialog).getByRole('alert')).toHaveTextContent(
      'Enter an amount greater than zero.',
    );
    fireEvent.change(within(dialog).getByLabelText('Amount (₹)'), { target: { value: '1500' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save transaction' }));
    await screen.findByText('Payment recorded.');
    await waitFor(() => expect(rowOf('Smile Lab')).toHaveTextContent('Settled'));
  });

  it('keeps a vendor made on the way when its transaction fails, and books the retry against it', async () => {
    renderTab('Vendors');
    await screen.findByText('Smile Lab');
    memory.current!.intercept((request) =>
      request.table === 'vendor_transactions'
        ? { status: 400, body: { message: 'Disk full', code: 'XX000' } }
        : undefined,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Add Transaction' }));
    const dialog = screen.getByRole('dialog', { name: 'Add Transaction' });
    fireEvent.change(within(dialog).getByPlaceholderText(/Search existing vendors/), {
      target: { value: 'Bright Labs' },
    });
    fireEvent.change(within(dialog).getByLabelText('Amount (₹)'), { target: { value: '900' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save transaction' }));
    expect(await within(dialog).findByRole('alert')).toHaveTextContent('Disk full');
    expect(within(dialog).getByText('Bright Labs')).toBeInTheDocument();
    expect(within(dialog).getByLabelText('Amount (₹)')).toHaveValue(900);

    memory.current!.intercept(() => undefined);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save transaction' }));
    await screen.findByText('Bill recorded.');
    const made = memory.current!.rows('vendors').filter((v) => v.name === 'Bright Labs');
    expect(made).toHaveLength(1);
    expect(made[0].amount_owed).toBe(900);
  });

  it('edits a vendor without touching its balance or its other fields', async () => {
    renderTab('Vendors');
    await screen.findByText('Smile Lab');
    fireEvent.click(within(rowOf('Smile Lab')).getByRole('button', { name: 'Edit vendor' }));
    const dialog = screen.getByRole('dialog', { name: 'Edit vendor' });
    expect(within(dialog).getByLabelText('Contact Person')).toHaveValue('Ravi');
    fireEvent.change(within(dialog).getByLabelText('Company Name'), { target: { value: '  ' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save vendor' }));
    expect(within(dialog).getByRole('alert')).toHaveTextContent('Enter a company name.');
    fireEvent.change(within(dialog).getByLabelText('Company Name'), {
      target: { value: 'Smile Lab ' },
    });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save vendor' }));
    await screen.findByText('Vendor updated.');
    expect(memory.current!.writes('vendors').map((w) => w.body)).toEqual([
      {
        name: 'Smile Lab',
        category: 'Dental Lab',
        contact_person: 'Ravi',
        phone: '9876543210',
        email: null,
        gst_number: '27ABCDE1234F1Z5',
        address: 'Pune',
      },
    ]);
  });

  it('adds a vendor under the root clinic and removes one after asking', async () => {
    renderTab('Vendors');
    await screen.findByText('Smile Lab');
    fireEvent.click(screen.getByRole('button', { name: 'New vendor profile' }));
    const dialog = screen.getByRole('dialog', { name: 'Add vendor' });
    fireEvent.change(within(dialog).getByLabelText('Company Name'), {
      target: { value: 'Bright Labs' },
    });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save vendor' }));
    await screen.findByText('Vendor added.');
    expect(memory.current!.rows('vendors').at(-1)).toMatchObject({
      name: 'Bright Labs',
      category: 'General',
      clinic_id: 'root-1',
      amount_owed: 0,
    });

    fireEvent.click(within(rowOf('50% Supplies')).getByRole('button', { name: 'Delete vendor' }));
    expect(await screen.findByText('Remove 50% Supplies from vendors?')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    await screen.findByText('Vendor removed.');
    await waitFor(() => expect(screen.queryByText('50% Supplies')).not.toBeInTheDocument());
  });

  it('offers only what the finance rights allow', async () => {
    rights.allowed = new Set(['edit']);
    renderTab('Vendors');
    await screen.findByText('Smile Lab');
    expect(screen.queryByRole('button', { name: 'Add Transaction' })).not.toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'New vendor profile' })).not.toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Delete vendor' })).not.toBeInTheDocument();
    expect(screen.getAllByRole('button', { name: 'Edit vendor' })).toHaveLength(3);
  });
});
