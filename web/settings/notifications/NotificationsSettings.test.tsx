import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Answer, RecordedQuery } from '../../foundation/layout/fakeBackendClient';
import { ToastProvider } from '../../foundation/ui/ToastProvider';
import { NotificationsSettings } from './NotificationsSettings';

const state = vi.hoisted(() => ({
  table: (() => ({ data: [], error: null })) as (query: RecordedQuery) => Answer,
  invoke: (() => ({ data: null, error: null })) as (name: string, body: unknown) => Answer,
  can: (() => true) as (module: string, action: string) => boolean,
}));

vi.mock('../../foundation/backend/backendClient', async () => {
  const { createFakeBackend } = await import('../../foundation/layout/fakeBackendClient');
  const fake = createFakeBackend({
    table: (query) => state.table(query),
    invoke: (name, body) => state.invoke(name, body),
  });
  return { backendClient: fake.client };
});
vi.mock('../../foundation/clinic/useCurrentClinic', () => ({
  useCurrentClinic: () => ({ clinicId: 'c1', rootClinicId: 'c1', loading: false }),
}));
vi.mock('../../foundation/permissions/usePermissions', () => ({
  usePermissions: () => ({ permissions: {}, loading: false, can: state.can }),
}));
vi.mock('../../foundation/auth/AuthProvider', () => ({
  useAuth: () => ({
    user: { id: 'u1', email: 'owner@clinic.test' },
    role: 'admin',
    loading: false,
  }),
}));

const failedEntry = {
  id: 'm1',
  channel: 'whatsapp',
  event_key: 'invoice_sent',
  recipient: '919812345678',
  status: 'failed',
  cost: null,
  created_at: '2024-03-05T10:00:00Z',
  error_message: 'provider down',
  variables: { patient_name: 'Asha' },
};

function tables(overrides: Record<string, Answer>) {
  state.table = (query) => overrides[query.table] ?? { data: [], error: null };
}

beforeEach(() => {
  tables({});
  state.can = () => true;
});

describe('NotificationsSettings', () => {
  it.each([
    ['read only', [], false],
    ['write without edit', ['write'], false],
    ['write and edit on settings', ['write', 'edit'], true],
  ])(
    'with %s, Save Preferences and the switches are offered only with write and edit',
    async (_case, actions, offered) => {
      state.can = (module, action) => module === 'settings' && actions.includes(action);
      render(
        <ToastProvider>
          <NotificationsSettings />
        </ToastProvider>,
      );
      await userEvent.click(screen.getByRole('tab', { name: 'Preferences' }));
      const toggle = await screen.findByRole('switch', { name: 'Invoice Sent' });
      expect(screen.queryByRole('button', { name: 'Save Preferences' }) !== null).toBe(offered);
      expect(toggle.hasAttribute('disabled')).toBe(!offered);
    },
  );

  it('after a failed preferences read says so and keeps Save off until a read succeeds', async () => {
    tables({ notification_preferences: { data: null, error: { message: 'timeout' } } });
    render(
      <ToastProvider>
        <NotificationsSettings />
      </ToastProvider>,
    );
    await userEvent.click(screen.getByRole('tab', { name: 'Preferences' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Could not load your saved preferences: timeout',
    );
    expect(screen.getByRole('button', { name: 'Save Preferences' })).toBeDisabled();

    tables({
      notification_preferences: {
        data: [{ event_key: 'invoice_sent', whatsapp_enabled: false }],
        error: null,
      },
    });
    await userEvent.click(screen.getByRole('button', { name: 'Refresh' }));
    await waitFor(() =>
      expect(screen.getByRole('button', { name: 'Save Preferences' })).toBeEnabled(),
    );
    expect(screen.getByRole('switch', { name: 'Invoice Sent' })).toHaveAttribute(
      'aria-checked',
      'false',
    );
  });

  it('reports a retry that the preferences skipped', async () => {
    tables({ message_logs: { data: [failedEntry], error: null } });
    state.invoke = () => ({ data: { skipped: true }, error: null });
    render(
      <ToastProvider>
        <NotificationsSettings />
      </ToastProvider>,
    );
    await userEvent.click(screen.getByRole('tab', { name: 'Message Logs' }));
    await userEvent.click(await screen.findByRole('button', { name: 'Retry' }));
    await screen.findByText('Retry skipped: this event is disabled in preferences.');
  });
});
