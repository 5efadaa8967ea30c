import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { RecordedQuery } from '../foundation/layout/fakeBackendClient';
import { ConfirmProvider } from '../foundation/ui/ConfirmProvider';
import { MasterListEditor } from './MasterListEditor';
import type { ListColumns } from './masterLists';

// A complaints table with a description column, empty at first; an insert stores the row
// with the columns the backend fills in.
const table = vi.hoisted(() => ({ rows: [] as Record<string, unknown>[] }));

function answer(query: RecordedQuery) {
  if (query.action === 'insert') {
    const row = {
      id: `r${table.rows.length + 1}`,
      clinic_id: 'c1',
      name: null,
      description: null,
      ...(query.values as Record<string, unknown>),
    };
    table.rows.push(row);
    return { data: [{ id: row.id }], error: null };
  }
  return { data: table.rows, error: null };
}

vi.mock('../foundation/backend/backendClient', async () => {
  const { createFakeBackend } = await import('../foundation/layout/fakeBackendClient');
  return { backendClient: createFakeBackend({ table: answer }).client };
});
vi.mock('../foundation/clinic/useCurrentClinic', () => ({
  useCurrentClinic: () => ({ clinicId: 'c1', rootClinicId: 'c1', loading: false }),
}));
vi.mock('../foundation/permissions/usePermissions', () => ({
  usePermissions: () => ({ permissions: {}, loading: false, can: () => true }),
}));

describe('MasterListEditor', () => {
  it('still offers the description after the first entry of an empty list is added without one', async () => {
    render(
      <ConfirmProvider>
        <MasterListEditor
          listKey="chief_complaints"
          learnedColumns={new Map<string, ListColumns>()}
          search=""
          onSearchChange={() => undefined}
        />
      </ConfirmProvider>,
    );
    await screen.findByText(/No items found/);
    await userEvent.click(screen.getByRole('button', { name: 'Add New' }));
    await userEvent.type(screen.getByPlaceholderText('Enter name'), 'Toothache');
    await userEvent.click(screen.getByRole('button', { name: 'Add Item' }));
    await screen.findByText('Toothache');
    await waitFor(() => expect(screen.queryByPlaceholderText('Enter name')).toBeNull());

    await userEvent.click(screen.getByRole('button', { name: 'Add New' }));
    expect(screen.getByText('Description (Optional)')).toBeInTheDocument();
    await userEvent.type(screen.getByPlaceholderText('Enter name'), 'Bleeding gums');
    await userEvent.type(screen.getByPlaceholderText('Enter details...'), 'When brushing');
    await userEvent.click(screen.getByRole('button', { name: 'Add Item' }));
    await screen.findByText('When brushing');
    expect(table.rows[1]).toMatchObject({ name: 'Bleeding gums', description: 'When brushing' });
  }, 15_000);
});
