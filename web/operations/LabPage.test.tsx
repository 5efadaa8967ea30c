import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ConfirmProvider } from '../foundation/ui/ConfirmProvider';
import { ToastProvider } from '../foundation/ui/ToastProvider';
import { LabPage } from './LabPage';

const held = vi.hoisted(() => ({ actions: new Set<string>() }));
vi.mock('../foundation/permissions/usePermissions', () => ({
  usePermissions: () => ({
    permissions: {},
    loading: false,
    can: (module: string, action: string) => module === 'lab' && held.actions.has(action),
  }),
}));
vi.mock('../foundation/clinic/useCurrentClinic', () => ({
  useCurrentClinic: () => ({ clinicId: 'c1', rootClinicId: 'c1', loading: false }),
}));
vi.mock('./lab/labData', () => ({
  loadLab: async () => ({
    error: null,
    data: {
      orders: [
        {
          id: 'o1',
          patient_id: 'p1',
          lab_name: 'Smile Lab',
          work_type: 'Zirconia Crown',
          teeth_nos: null,
          shade: null,
          due_date: '2026-01-10',
          cost: 0,
          notes: null,
          status: 'in_progress',
          received_at: null,
          created_at: '2026-01-01T10:00:00Z',
          patient_name: 'Meera Iyer',
          patient_phone: '',
        },
      ],
      partners: [
        { id: 'l1', name: 'Smile Lab', contact: '', email: '', address: '', status: 'active' },
      ],
    },
  }),
  addLabPartner: vi.fn(),
  changeLabStatus: vi.fn(),
  createLabOrder: vi.fn(),
}));

async function showPage() {
  render(
    <ToastProvider>
      <ConfirmProvider>
        <LabPage />
      </ConfirmProvider>
    </ToastProvider>,
  );
  await screen.findByText('Zirconia Crown');
}

describe('the lab page by the lab rights', () => {
  beforeEach(() => held.actions.clear());

  it('offers only reading to a member with lab read alone', async () => {
    held.actions.add('read');
    await showPage();
    expect(screen.queryByRole('button', { name: /Create Order/ })).toBeNull();
    expect(screen.queryByRole('combobox', { name: 'Order status' })).toBeNull();
    expect(screen.getByRole('cell', { name: 'In Progress' })).toBeTruthy();
    await userEvent.click(screen.getByRole('tab', { name: 'Technical Partners' }));
    expect(screen.queryByRole('button', { name: /Add Lab Partner/ })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Delete Partner' })).toBeNull();
  });

  it('offers each write control with its own right', async () => {
    for (const action of ['read', 'write', 'edit', 'delete']) held.actions.add(action);
    await showPage();
    expect(screen.getByRole('button', { name: /Create Order/ })).toBeTruthy();
    expect(screen.getByRole('combobox', { name: 'Order status' })).toBeTruthy();
    await userEvent.click(screen.getByRole('tab', { name: 'Technical Partners' }));
    expect(screen.getByRole('button', { name: /Add Lab Partner/ })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Delete Partner' })).toBeTruthy();
  });
});
