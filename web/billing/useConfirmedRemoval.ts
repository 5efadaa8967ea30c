import { useCallback } from 'react';
import { backendClient } from '../foundation/backend/backendClient';
import { useConfirm } from '../foundation/ui/ConfirmProvider';
import { useToast } from '../foundation/ui/ToastProvider';

export interface Removal {
  /** What the user is asked before anything is deleted. */
  question: string;
  table: string;
  id: string;
  /** The toast's lead on a refusal; the backend's message follows it. */
  failure: string;
  /** The toast once the row is gone. */
  done: string;
  /** Runs after the row is gone, e.g. to read the list again. */
  afterwards(): void | Promise<void>;
}

/** Deletes one row by id once the user has agreed, telling the outcome in a toast. */
export function useConfirmedRemoval() {
  const confirm = useConfirm();
  const { showToast } = useToast();
  return useCallback(
    async ({ question, table, id, failure, done, afterwards }: Removal) => {
      if (!(await confirm(question))) return;
      const { error } = await backendClient.from(table).delete().eq('id', id);
      if (error) {
        showToast(`${failure}: ${error.message}`, 'error');
        return;
      }
      showToast(done, 'success');
      await afterwards();
    },
    [confirm, showToast],
  );
}
