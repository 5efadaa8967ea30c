import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { Answer, RecordedQuery } from '../../foundation/layout/fakeBackendClient';
import { ToastProvider } from '../../foundation/ui/ToastProvider';
import { StaffTab } from './StaffTab';

const backend = vi.hoisted(() => ({
  answer: (_query: unknown): unknown => ({ data: [], error: null }),
}));

vi.mock('../../foundation/backend/backendClient', async () => {
  const { createFakeBackend } = await import('../../foundation/layout/fakeBackendClient');
  const fake = createFakeBackend({ table: (query) => backend.answer(query) as Answer });
  return { backendClient: fake.client };
});
vi.mock('../../foundation/permissions/usePermissions', () => ({
  usePermissions: () => ({ permissions: {}, loading: false, can: () => true }),
}));

const MEMBER = { id: 's1', name: 'Ravi Desk', role: 'receptionist', email: 'ravi@clinic.test' };
const READS_ALL = ['dashboard', 'appointments', 'patients'].map((module) => ({
  module,
  can_read: true,
}));

describe('the staff list', () => {
  it("says a failed read of the members' access with Try again, then draws it", async () => {
    const user = userEvent.setup({ delay: null });
    let fail = true;
    backend.answer = (query) => {
      const { table } = query as RecordedQuery;
      if (table === 'staff') return { data: [MEMBER], error: null };
      return fail
        ? { data: null, error: { message: 'Server error' } }
        : { data: READS_ALL, error: null };
    };
    render(
      <ToastProvider>
        <StaffTab />
      </ToastProvider>,
    );
    expect(
      await screen.findByText("Could not load the members' access: Server error"),
    ).toBeVisible();
    expect(screen.getByText('Ravi Desk')).toBeVisible();
    expect(screen.queryByText(/of 15 modules|Full access/)).toBeNull();
    fail = false;
    await user.click(screen.getByRole('button', { name: 'Try again' }));
    expect(await screen.findByText('3 of 15 modules')).toBeVisible();
    expect(screen.queryByText(/Could not load/)).toBeNull();
  });
});
