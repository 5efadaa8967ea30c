import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { ConsentSigningPage } from './ConsentSigningPage';

const state = vi.hoisted(() => ({ status: 'pending', down: false }));

vi.mock('../foundation/backend/backendClient', async () => {
  const { createFakeBackend } = await import('../foundation/layout/fakeBackendClient');
  return {
    backendClient: createFakeBackend({
      rpc: () =>
        state.down
          ? { data: null, error: { message: 'database is locked' } }
          : {
              data: [
                {
                  status: state.status,
                  patient_name: 'Asha Rao',
                  template_name: state.status === 'withdrawn' ? null : 'Extraction',
                  template_content: state.status === 'withdrawn' ? null : '<p>I agree.</p>',
                  clinic_name: 'Smile Dental',
                },
              ],
              error: null,
            },
    }).client,
  };
});

describe('ConsentSigningPage', () => {
  it.each([
    ['withdrawn', 'This form is no longer available', false],
    ['pending', 'Extraction', true],
  ])('a %s link shows %j, and the form only while it can be signed', async (status, text, form) => {
    state.status = status;
    render(<ConsentSigningPage token={'a'.repeat(32)} />);
    expect(await screen.findByText(text)).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Sign & Submit' }) !== null).toBe(form);
  });

  it('says a failed read with Try again, not that the link is no longer active', async () => {
    state.status = 'pending';
    state.down = true;
    render(<ConsentSigningPage token={'a'.repeat(32)} />);
    expect(await screen.findByRole('alert')).toHaveTextContent('Could not load this consent form');
    expect(screen.queryByText(/no longer active/)).toBeNull();
    state.down = false;
    await userEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(await screen.findByRole('button', { name: 'Sign & Submit' })).toBeInTheDocument();
  });
});
