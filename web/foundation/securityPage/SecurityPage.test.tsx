import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { ToastProvider } from '../ui/ToastProvider';
import { SecurityPage } from './SecurityPage';

const backend = vi.hoisted(() => ({ down: true }));

vi.mock('../backend/backendClient', async () => {
  const { createFakeBackend } = await import('../layout/fakeBackendClient');
  return {
    backendClient: createFakeBackend({
      table: () =>
        backend.down
          ? { data: null, error: { message: 'database is locked' } }
          : {
              data: [{ id: 's1', master_password_set: true, master_password_hash: 'digest' }],
              error: null,
            },
    }).client,
  };
});
vi.mock('../onboarding/otpWidget', () => ({ loadOtpWidget: async () => undefined }));

describe('SecurityPage', () => {
  it('says a failed settings read with Try again instead of "No master password is set up yet."', async () => {
    render(
      <ToastProvider>
        <SecurityPage />
      </ToastProvider>,
    );
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Could not load the clinic settings',
    );
    expect(screen.queryByText('No master password is set up yet.')).toBeNull();
    expect(screen.queryByText('Not set')).toBeNull();
    backend.down = false;
    await userEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(await screen.findByText('Custom password set')).toBeInTheDocument();
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
