import { render, screen, waitFor } from '@testing-library/react';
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
  it('says a failed settings read with Try again and offers no switch or request until read', async () => {
    let down = true;
    const queries: RecordedQuery[] = [];
    state.table = (query) => {
      queries.push(query);
      if (down) return { data: null, error: { message: 'database is locked' } };
      return {
        data: [{ id: 's1', clinic_id: 'c1', whatsapp_send_from_own_number: true }],
        error: null,
      };
    };
    render(
      <ToastProvider>
        <IntegrationsPage />
      </ToastProvider>,
    );
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Could not load the clinic settings',
    );
    expect(screen.queryByRole('switch')).toBeNull();
    expect(screen.queryByText("Connect your clinic's own WhatsApp number")).toBeNull();
    down = false;
    await userEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(
      await screen.findByRole('switch', { name: 'Send WhatsApp manually from my own number' }),
    ).toHaveAttribute('aria-checked', 'true');
    expect(queries.filter((query) => query.action !== 'select')).toEqual([]);
  });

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

  it('keeps the request form through a click beside it and stores everything typed', async () => {
    const user = userEvent.setup({ delay: null });
    const updates: unknown[] = [];
    state.table = (query) => {
      if (query.action === 'update') updates.push(query.values);
      return { data: [{ id: 's1', clinic_id: 'c1' }], error: null };
    };
    render(
      <ToastProvider>
        <IntegrationsPage />
      </ToastProvider>,
    );
    await user.click(await screen.findByRole('button', { name: 'Connect your WhatsApp' }));
    await user.type(
      screen.getByPlaceholderText('10-digit number, dedicated to this clinic'),
      '9876543210',
    );
    await user.type(
      screen.getByPlaceholderText('How patients should see your clinic name'),
      '  Smile Dental ',
    );
    await user.type(screen.getByPlaceholderText('Anything else we should know'), 'Call after 5');
    await user.click(screen.getByTestId('request-backdrop'));
    const dialog = screen.getByRole('dialog', { name: 'Connect your WhatsApp' });
    await user.click(screen.getByRole('button', { name: 'Submit' }));
    await waitFor(() => expect(dialog).not.toBeInTheDocument());
    expect(updates).toEqual([
      {
        whatsapp_own_number: '919876543210',
        whatsapp_own_requested: true,
        whatsapp_own_business_name: 'Smile Dental',
        whatsapp_own_notes: 'Call after 5',
      },
    ]);
  }, 15_000);
});
