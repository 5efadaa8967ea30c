import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { RecordedQuery } from '../foundation/layout/fakeBackendClient';
import { ToastProvider } from '../foundation/ui/ToastProvider';
import { GoogleReviewsPage } from './GoogleReviewsPage';

const backend = vi.hoisted(() => ({ down: true, queries: [] as RecordedQuery[] }));

vi.mock('../foundation/backend/backendClient', async () => {
  const { createFakeBackend } = await import('../foundation/layout/fakeBackendClient');
  const fake = createFakeBackend({
    table: () =>
      backend.down
        ? { data: null, error: { message: 'database is locked' } }
        : {
            data: [{ id: 's1', google_review_link: 'https://g.page/r/smile/review' }],
            error: null,
          },
  });
  backend.queries = fake.queries;
  return { backendClient: fake.client };
});
vi.mock('../foundation/clinic/useCurrentClinic', () => ({
  useCurrentClinic: () => ({ clinicId: 'c1', rootClinicId: 'c1', loading: false }),
}));

describe('GoogleReviewsPage', () => {
  it('says a failed read with Try again and offers no Connect that could add a second row', async () => {
    render(
      <ToastProvider>
        <GoogleReviewsPage />
      </ToastProvider>,
    );
    expect(await screen.findByRole('alert')).toHaveTextContent('Could not load the review link');
    expect(screen.queryByRole('textbox', { name: 'Google review link' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Connect this link' })).toBeNull();
    backend.down = false;
    await userEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(await screen.findByText('https://g.page/r/smile/review')).toBeInTheDocument();
    expect(screen.getByText('Connected')).toBeInTheDocument();
    expect(backend.queries.filter((query) => query.action !== 'select')).toEqual([]);
  });
});
