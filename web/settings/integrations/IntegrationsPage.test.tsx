import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { Answer, RecordedQuery } from '../../foundation/layout/fakeBackendClient';
import { ToastProvider } from '../../foundation/ui/ToastProvider';
import { IntegrationsPage } from './IntegrationsPage';

const state = vi.hoisted(() => ({
  table: (() => ({ data: [], error: null })) as (query: RecordedQuery) => Answer,
}));

vi.mock('../../foundation/backend/backendClient', async () => {
  const { createFakeBackend } = await import('../../foundation/layout/fakeBackendClient');
  return { backendClient: createFakeBackend({ table: (query) => state.table(query) }).client };
});

describe('IntegrationsPage', () => {
  it('puts a refused switch back and says why', async () => {
    state.table = (query) =>
      query.action === 'update'
        ? { data: null, error: { message: 'permission denied' } }
        : {
            data: [{ id: 's1', clinic_id: 'c1', whatsapp_send_from_own_number: false }],
            error: null,
          };
    render(
      <ToastProvider>
        <IntegrationsPage />
      </ToastProvider>,
    );
    const toggle = await screen.findByRole('switch', {
      name: 'Send WhatsApp manually from my own number',
    });
    await userEvent.click(toggle);
    await screen.findByText('Could not save this setting: permission denied');
    expect(toggle).toHaveAttribute('aria-checked', 'false');
  });
});
