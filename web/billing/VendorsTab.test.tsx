import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ConfirmProvider } from '../foundation/ui/ConfirmProvider';
import { ToastProvider } from '../foundation/ui/ToastProvider';
import { createMemoryBackend } from './memoryBackend';
import { VendorsTab } from './VendorsTab';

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

beforeEach(() => {
  rights.allowed = new Set(['write', 'edit', 'delete']);
  memory.current = createMemoryBackend({
    vendors: [
      vendor('v1', 'Smile Lab', 1500, {
        gst_number: '27ABCDE1234F1Z5',
        phone: '9876543210',
        contact_person: 'Ravi',
        address: 'Pune',
      }),
      vendor('v2', '50% Supplies', 0, { email: 'sales@fifty.test' }),
      vendor('v3', '500 Supplies', -200),
    ],
  });
});

function renderTab() {
  render(
    <ToastProvider>
      <ConfirmProvider>
        <VendorsTab clinicId="branch-1" rootClinicId="root-1" />
      </ConfirmProvider>
    </ToastProvider>,
  );
}

const rowOf = (name: string) => screen.getByText(name).closest('tr')!;

describe('VendorsTab', () => {
  it('lists the vendors newest first with balances, status and contact', async () => {
    renderTab();
    await screen.findByText('Smile Lab');
    expect(screen.getByText('Owed to vendors').closest('div')).toHaveTextContent('₹1,300');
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
    renderTab();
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
    renderTab();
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
    renderTab();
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
    renderTab();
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
    renderTab();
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
    renderTab();
    await screen.findByText('Smile Lab');
    expect(screen.queryByRole('button', { name: 'Add Transaction' })).not.toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'New vendor profile' })).not.toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Delete vendor' })).not.toBeInTheDocument();
    expect(screen.getAllByRole('button', { name: 'Edit vendor' })).toHaveLength(3);
  });
});
