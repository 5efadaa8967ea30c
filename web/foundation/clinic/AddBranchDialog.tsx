import { useId, useState, type FormEvent } from 'react';
import { createPortal } from 'react-dom';
import { CloseButton } from '../ui/CloseButton';
import { Spinner } from '../ui/Spinner';
import type { BranchOutcome, NewBranch } from './branchOperations';

export interface AddBranchDialogProps {
  open: boolean;
  onClose(): void;
  onCreate(branch: NewBranch): Promise<BranchOutcome>;
}

const INPUT =
  'w-full rounded-lg border border-gray-300 px-3 py-2 text-sm text-ink focus:border-brand-500 focus:ring-2 focus:ring-brand-100 focus:outline-none';

/** Adds a branch under the root clinic; the typed text survives closing the dialog. */
export function AddBranchDialog({ open, onClose, onCreate }: AddBranchDialogProps) {
  const [name, setName] = useState('');
  const [address, setAddress] = useState('');
  const [phone, setPhone] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const ids = useId();

  if (!open) return null;

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const trimmed = name.trim();
    if (!trimmed || busy) return;
    setError(null);
    setBusy(true);
    const outcome = await onCreate({ name: trimmed, address: address.trim(), phone: phone.trim() });
    setBusy(false);
    if (outcome.error) {
      setError(outcome.error);
      return;
    }
    setName('');
    setAddress('');
    setPhone('');
    onClose();
  };

  return createPortal(
    <div className="fixed inset-0 z-[70] flex items-center justify-center p-4">
      <div
        data-testid="add-branch-backdrop"
        className="absolute inset-0 bg-black/50"
        onClick={onClose}
      />
      <form
        role="dialog"
        aria-modal="true"
        aria-labelledby={`${ids}-title`}
        onSubmit={submit}
        className="relative w-full max-w-md rounded-2xl bg-white p-6 shadow-xl dark:bg-slate-900"
      >
        <div className="mb-4 flex items-center justify-between">
          <h2 id={`${ids}-title`} className="text-lg font-semibold text-ink dark:text-white">
            Add a new branch
          </h2>
          <CloseButton onClick={onClose} />
        </div>
        <div className="space-y-3">
          <div>
            <label htmlFor={`${ids}-name`} className="mb-1 block text-sm font-medium text-ink">
              Branch name
            </label>
            <input
              id={`${ids}-name`}
              required
              value={name}
              onChange={(event) => setName(event.target.value)}
              placeholder="e.g. Indiranagar Branch"
              className={INPUT}
            />
          </div>
          <div>
            <label htmlFor={`${ids}-address`} className="mb-1 block text-sm font-medium text-ink">
              Address
            </label>
            <input
              id={`${ids}-address`}
              value={address}
              onChange={(event) => setAddress(event.target.value)}
              placeholder="Street, area, city"
              className={INPUT}
            />
          </div>
          <div>
            <label htmlFor={`${ids}-phone`} className="mb-1 block text-sm font-medium text-ink">
              Phone (Optional)
            </label>
            <input
              id={`${ids}-phone`}
              type="tel"
              value={phone}
              onChange={(event) => setPhone(event.target.value)}
              placeholder="10-digit number"
              className={INPUT}
            />
          </div>
          {error && (
            <div
              role="alert"
              className="rounded-lg border border-red-200 bg-red-50 px-3 py-2 text-sm text-red-700"
            >
              {error}
            </div>
          )}
          <p className="text-xs text-ink-muted">
            This branch gets its own patients, appointments, staff and billing to set up — your
            patient list stays shared across every branch.
          </p>
        </div>
        <div className="mt-5 flex justify-end gap-2">
          <button
            type="button"
            onClick={onClose}
            className="rounded-lg border border-gray-300 px-4 py-2 text-sm font-medium text-ink hover:bg-gray-50"
          >
            Cancel
          </button>
          <button
            type="submit"
            disabled={busy}
            className="flex items-center gap-2 rounded-lg bg-brand-900 px-4 py-2 text-sm font-medium text-white hover:bg-brand-800 disabled:opacity-60"
          >
            {busy && <Spinner />}
            Create branch
          </button>
        </div>
      </form>
    </div>,
    document.body,
  );
}
