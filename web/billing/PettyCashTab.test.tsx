import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ConfirmProvider } from '../foundation/ui/ConfirmProvider';
import { ToastProvider } from '../foundation/ui/ToastProvider';
import { createMemoryBackend } from './memoryBackend';
import { PettyCashTab } from './PettyCashTab';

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

beforeEach(() => {
  rights.allowed = new Set(['write', 'edit', 'delete']);
  memory.current = createMemoryBackend({
    petty_cash_entries: [
      entry('t1', 'topup', 'in', 5000, 'Into the drawer', 1),
      entry('s1', 'spend', 'out', 200, 'Tea and biscuits', 2),
      // A branch's own entry is not the shared drawer's.
      { ...entry('b1', 'topup', 'in', 999, 'Branch float', 3), clinic_id: 'branch-1' },
    ],
  });
});

function renderTab(onChanged = vi.fn()) {
  render(
    <ToastProvider>
      <ConfirmProvider>
        <PettyCashTab clinicId="branch-1" rootClinicId="root-1" onChanged={onChanged} />
      </ConfirmProvider>
    </ToastProvider>,
  );
  return onChanged;
}

const card = (title: string) => screen.getByText(title).closest('button')!;

describe('PettyCashTab', () => {
  it("shows the root clinic's drawer with its figures and running balances", async () => {
    renderTab();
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
    const onChanged = renderTab();
    await screen.findByText('Tea and biscuits');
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
    expect(onChanged).toHaveBeenCalledTimes(1);
  });

  it('closes the day against the shown balance and keeps the dialog open on a backend refusal', async () => {
    renderTab();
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
    renderTab();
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
    renderTab();
    await screen.findByText('Tea and biscuits');
    for (const name of ['More', 'Record a spend', 'Top up the float', 'Delete entry']) {
      expect(screen.queryByRole('button', { name })).not.toBeInTheDocument();
    }
  });
});
