import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { ConditionsPicker } from './ConditionsPicker';

const backend = vi.hoisted(() => ({ down: false }));

vi.mock('../foundation/backend/backendClient', async () => {
  const { createFakeBackend } = await import('../foundation/layout/fakeBackendClient');
  return {
    backendClient: createFakeBackend({
      table: () =>
        backend.down
          ? { data: null, error: { message: 'database is locked' } }
          : { data: [{ id: 'd1', name: 'Caries', category: 'Tooth' }], error: null },
    }).client,
  };
});

describe('ConditionsPicker', () => {
  it('says a failed read of the list with Try again, not "No conditions found."', async () => {
    backend.down = true;
    render(<ConditionsPicker selected={[]} onToggle={() => undefined} />);
    expect(await screen.findByRole('alert')).toHaveTextContent('Could not load the conditions');
    expect(screen.queryByText('No conditions found.')).toBeNull();
    backend.down = false;
    await userEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(await screen.findByRole('checkbox', { name: 'Caries' })).toBeInTheDocument();
  });
});
