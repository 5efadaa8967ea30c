import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Answer, RecordedQuery } from '../foundation/layout/fakeBackendClient';
import { ToastProvider } from '../foundation/ui/ToastProvider';
import { AddExpenseDialog } from './AddExpenseDialog';
import { FinanceExportDialog } from './FinanceExportDialog';

const backend = vi.hoisted(() => ({
  answer: (_query: RecordedQuery): Answer | undefined => undefined,
  queries: [] as RecordedQuery[],
}));
vi.mock('../foundation/backend/backendClient', async () => {
  const { createFakeBackend } = await import('../foundation/layout/fakeBackendClient');
  const fake = createFakeBackend({
    table: (query) => backend.answer(query) ?? { data: [], error: null },
  });
  backend.queries = fake.queries;
  return { backendClient: fake.client };
});

beforeEach(() => {
  // 02:00 on the 16th, local time: east of UTC the UTC date still reads the 15th.
  vi.useFakeTimers({ now: new Date(2026, 11, 16, 2, 0), toFake: ['Date'] });
});
afterEach(() => {
  vi.useRealTimers();
  backend.answer = () => undefined;
  backend.queries.length = 0;
});

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;

describe('AddExpenseDialog', () => {
  const renderDialog = () => {
    const onSaved = vi.fn();
    const onClose = vi.fn();
    render(
      <ToastProvider>
        <AddExpenseDialog open onClose={onClose} onSaved={onSaved} />
      </ToastProvider>,
    );
    return { onSaved, onClose };
  };

  it('refuses a missing amount or date with a message and keeps what was typed', async () => {
    renderDialog();
    expect(field('Date').value).toBe('2026-12-16');
    fireEvent.change(field('Vendor (Optional)'), { target: { value: 'Dental Depot' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save Expense' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Enter a valid amount.');
    fireEvent.change(field('Amount (₹)*'), { target: { value: '250.5' } });
    fireEvent.change(field('Date'), { target: { value: '' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save Expense' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Choose the date of the expense.');
    expect(field('Vendor (Optional)').value).toBe('Dental Depot');
    expect(field('Amount (₹)*').value).toBe('250.5');
    expect(backend.queries.filter((q) => q.action === 'insert')).toHaveLength(0);
  });

  it('books one out row, Miscellaneous and the category standing in for what is left empty', async () => {
    const { onSaved, onClose } = renderDialog();
    fireEvent.change(field('Amount (₹)*'), { target: { value: '1200' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save Expense' }));
    await waitFor(() => expect(onSaved).toHaveBeenCalledTimes(1));
    expect(onClose).toHaveBeenCalled();
    const insert = backend.queries.find((q) => q.action === 'insert');
    expect(insert).toMatchObject({
      table: 'ledger_entries',
      values: {
        entry_date: '2026-12-16',
        entity_type: 'expense',
        entity_name: 'Miscellaneous',
        description: 'Staff salary',
        category: 'Staff salary',
        amount: 1200,
        direction: 'out',
        payment_method: 'Cash',
        notes: null,
      },
    });
  });

  it('shows the backend refusal and keeps the fields', async () => {
    backend.answer = (query) =>
      query.action === 'insert'
        ? { data: null, error: { message: 'permission denied' } }
        : undefined;
    const { onSaved } = renderDialog();
    fireEvent.change(field('Amount (₹)*'), { target: { value: '99' } });
    fireEvent.change(screen.getByLabelText('Notes / Description'), { target: { value: 'Gloves' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save Expense' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('permission denied');
    expect(field('Amount (₹)*').value).toBe('99');
    expect(onSaved).not.toHaveBeenCalled();
  });
});

describe('FinanceExportDialog', () => {
  it("hands the chosen day as both ends of a collections export, starting at the user's today", async () => {
    const onExport = vi.fn(async () => null);
    const onClose = vi.fn();
    render(<FinanceExportDialog open mode="collections" onClose={onClose} onExport={onExport} />);
    expect(screen.getByText('Covers 16 Dec 2026 only.')).toBeInTheDocument();
    fireEvent.click(screen.getByLabelText(/CSV spreadsheet/));
    fireEvent.click(screen.getByRole('button', { name: 'Export' }));
    expect(onExport).toHaveBeenCalledTimes(1);
    expect(onExport).toHaveBeenCalledWith(
      { from: '2026-12-16', to: '2026-12-16', format: 'csv' },
      expect.any(Function),
    );
    await waitFor(() => expect(onClose).toHaveBeenCalled());
  });

  it('starts the ledger range seven local days back', () => {
    const onExport = vi.fn(async () => null);
    render(<FinanceExportDialog open mode="ledger" onClose={() => {}} onExport={onExport} />);
    fireEvent.change(screen.getByLabelText('Show'), { target: { value: 'out' } });
    fireEvent.click(screen.getByRole('button', { name: 'Export CSV' }));
    expect(onExport).toHaveBeenCalledWith(
      { from: '2026-12-09', to: '2026-12-16', show: 'out' },
      expect.any(Function),
    );
  });

  it('shows the rows read while the export reads its range, and keeps the dialog when it fails', async () => {
    let finish: (failure: string | null) => void = () => {};
    const onClose = vi.fn();
    const onExport = vi.fn((_request: unknown, onProgress: (rows: number) => void) => {
      onProgress(1500);
      return new Promise<string | null>((resolve) => (finish = resolve));
    });
    render(<FinanceExportDialog open mode="ledger" onClose={onClose} onExport={onExport} />);
    fireEvent.click(screen.getByRole('button', { name: 'Export CSV' }));
    expect(await screen.findByRole('status')).toHaveTextContent('1,500 rows so far');
    expect(screen.getByRole('button', { name: 'Saving...' })).toBeDisabled();
    await act(async () => finish('Could not export: the server is busy'));
    expect(screen.getByRole('alert')).toHaveTextContent('Could not export: the server is busy');
    expect(onClose).not.toHaveBeenCalled();
  });
});
