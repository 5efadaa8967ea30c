import { useState } from 'react';
import type { BackendError } from '../foundation/backend/types';
import { useToast } from '../foundation/ui/ToastProvider';

/**
 * A row held for the user to confirm its deletion in a dialog. `confirm` deletes it and says
 * how that went: on failure the row stays pending so the dialog can be tried again.
 */
export function useConfirmedDeletion<T extends { id: string }>(
  remove: (id: string) => PromiseLike<{ error: BackendError | null }>,
  texts: { failure: string; done: string },
  onDeleted: (row: T) => void,
) {
  const { showToast } = useToast();
  const [pending, setPending] = useState<T | null>(null);
  const [deleting, setDeleting] = useState(false);

  const confirm = async () => {
    const row = pending;
    if (!row) return;
    setDeleting(true);
    const { error } = await remove(row.id);
    setDeleting(false);
    if (error) {
      showToast(`${texts.failure}: ${error.message}`, 'error');
      return;
    }
    setPending(null);
    onDeleted(row);
    showToast(texts.done);
  };

  return { pending, setPending, deleting, confirm };
}
