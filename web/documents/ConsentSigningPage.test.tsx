import { render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { ConsentSigningPage } from './ConsentSigningPage';

const state = vi.hoisted(() => ({ status: 'pending' }));

vi.mock('../foundation/backend/backendClient', async () => {
  const { createFakeBackend } = await import('../foundation/layout/fakeBackendClient');
  return {
    backendClient: createFakeBackend({
      rpc: () => ({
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
      }),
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
});
