import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { ToastProvider } from '../foundation/ui/ToastProvider';
import { SupportCenterPage } from './SupportCenterPage';

const backend = vi.hoisted(() => ({ down: new Set<string>() }));

vi.mock('../foundation/backend/backendClient', async () => {
  const { createFakeBackend } = await import('../foundation/layout/fakeBackendClient');
  return {
    backendClient: createFakeBackend({
      table: (query) =>
        backend.down.has(query.table)
          ? { data: null, error: { message: 'database is locked' } }
          : {
              data: [
                {
                  id: 'r1',
                  subject: 'Printer shows blank invoices',
                  title: 'Printer shows blank invoices',
                  status: 'open',
                  created_at: '2026-12-01T10:00:00Z',
                },
              ],
              error: null,
            },
    }).client,
  };
});
vi.mock('../foundation/clinic/useCurrentClinic', () => ({
  useCurrentClinic: () => ({ clinicId: 'c1', rootClinicId: 'c1', loading: false }),
}));

describe('SupportCenterPage', () => {
  it.each([
    ['Support Tickets', 'support_tickets', 'Could not load your tickets', 'No tickets yet'],
    ['Feature Requests', 'feature_requests', 'Could not load your requests', 'No requests yet'],
  ])(
    '%s: a failed read is said with Try again, not as an empty list; Try again lists them',
    async (section, table, notice, empty) => {
      backend.down = new Set([table]);
      render(
        <ToastProvider>
          <SupportCenterPage />
        </ToastProvider>,
      );
      await userEvent.click(screen.getByRole('button', { name: section }));
      expect(await screen.findByRole('alert')).toHaveTextContent(notice);
      expect(screen.queryByText(empty)).toBeNull();
      backend.down = new Set();
      await userEvent.click(screen.getByRole('button', { name: 'Try again' }));
      expect(await screen.findByText('Printer shows blank invoices')).toBeInTheDocument();
    },
  );
});
