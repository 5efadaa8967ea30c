import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ConfirmProvider } from '../foundation/ui/ConfirmProvider';
import { ToastProvider } from '../foundation/ui/ToastProvider';
import { createMemoryBackend } from './memoryBackend';
import { useConfirmedRemoval } from './useConfirmedRemoval';

const memory = vi.hoisted(() => ({
  current: null as ReturnType<typeof createMemoryBackend> | null,
}));
vi.mock('../foundation/backend/backendClient', () => ({
  get backendClient() {
    return memory.current!.client;
  },
}));

function RemoveButton({ afterwards }: { afterwards(): void }) {
  const removeRow = useConfirmedRemoval();
  const remove = () =>
    removeRow({
      question: 'Remove this vendor?',
      table: 'vendors',
      id: 'v1',
      failure: 'Could not remove vendor',
      done: 'Vendor removed.',
      afterwards,
    });
  return (
    <button type="button" onClick={() => void remove()}>
      Remove
    </button>
  );
}

const renderButton = () => {
  const afterwards = vi.fn();
  render(
    <ToastProvider>
      <ConfirmProvider>
        <RemoveButton afterwards={afterwards} />
      </ConfirmProvider>
    </ToastProvider>,
  );
  fireEvent.click(screen.getByRole('button', { name: 'Remove' }));
  return afterwards;
};

describe('useConfirmedRemoval', () => {
  beforeEach(() => {
    memory.current = createMemoryBackend({ vendors: [{ id: 'v1', name: 'Smile Lab' }] });
  });

  it('deletes nothing when the user declines', async () => {
    const afterwards = renderButton();
    fireEvent.click(await screen.findByRole('button', { name: 'Cancel' }));
    await waitFor(() => expect(screen.queryByRole('alertdialog')).not.toBeInTheDocument());
    expect(memory.current!.writes('vendors')).toEqual([]);
    expect(afterwards).not.toHaveBeenCalled();
  });

  it('deletes the row by id once agreed, then says so and runs what follows', async () => {
    const afterwards = renderButton();
    fireEvent.click(await screen.findByRole('button', { name: 'Delete' }));
    await screen.findByText('Vendor removed.');
    expect(memory.current!.rows('vendors')).toEqual([]);
    expect(memory.current!.writes('vendors').map((w) => w.params.get('id'))).toEqual(['eq.v1']);
    expect(afterwards).toHaveBeenCalledTimes(1);
  });

  it("shows the backend's refusal and keeps the row", async () => {
    memory.current!.intercept(({ method }) =>
      method === 'DELETE' ? { status: 409, body: { message: 'Vendor has open bills' } } : undefined,
    );
    const afterwards = renderButton();
    fireEvent.click(await screen.findByRole('button', { name: 'Delete' }));
    await screen.findByText('Could not remove vendor: Vendor has open bills');
    expect(memory.current!.rows('vendors')).toHaveLength(1);
    expect(afterwards).not.toHaveBeenCalled();
  });
});
