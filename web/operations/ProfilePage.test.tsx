import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { RecordedQuery } from '../foundation/layout/fakeBackendClient';
import { ToastProvider } from '../foundation/ui/ToastProvider';
import { ProfilePage } from './ProfilePage';

const backend = vi.hoisted(() => ({ down: true, queries: [] as RecordedQuery[] }));

vi.mock('../foundation/backend/backendClient', async () => {
  const { createFakeBackend } = await import('../foundation/layout/fakeBackendClient');
  const fake = createFakeBackend({
    table: () =>
      backend.down
        ? { data: null, error: { message: 'database is locked' } }
        : {
            data: [{ id: 's1', name: 'Asha Rao', role: 'doctor', phone: '9000000000' }],
            error: null,
          },
  });
  backend.queries = fake.queries;
  return { backendClient: fake.client };
});

describe('ProfilePage', () => {
  it('says a failed read of the staff record with Try again, not that there is no profile', async () => {
    render(
      <ToastProvider>
        <ProfilePage onNavigate={() => undefined} />
      </ToastProvider>,
    );
    expect(await screen.findByRole('alert')).toHaveTextContent('Could not load your staff record');
    expect(screen.queryByText(/don.t have a staff profile/)).toBeNull();
    backend.down = false;
    await userEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(await screen.findByDisplayValue('Asha Rao')).toBeInTheDocument();
    expect(backend.queries.filter((query) => query.action !== 'select')).toEqual([]);
  });
});
