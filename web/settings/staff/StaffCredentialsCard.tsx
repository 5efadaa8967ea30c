import { CheckCircle2 } from 'lucide-react';
import { useEffect, useState } from 'react';
import { CloseButton } from '../../foundation/ui/CloseButton';
import type { NewCredentials } from './AddStaffDialog';
import { PRIMARY, SECONDARY } from './staffStyles';

const COPIED_MS = 1500;

/** The new member's sign-in details, shown once for handing over. */
export function StaffCredentialsCard({
  credentials,
  onDone,
  onAddAnother,
}: {
  credentials: NewCredentials | null;
  onDone(): void;
  onAddAnother(): void;
}) {
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), COPIED_MS);
    return () => clearTimeout(timer);
  }, [copied]);

  if (!credentials) return null;
  const { name, login, password } = credentials;

  const copy = () => {
    navigator.clipboard.writeText(`Login: ${login}\nPassword: ${password}`).then(
      () => setCopied(true),
      // A refused clipboard leaves the details on screen to copy by hand.
      () => undefined,
    );
  };

  return (
    <div className="fixed inset-0 z-[75] flex items-center justify-center p-4">
      <div className="absolute inset-0 bg-black/50" />
      <section
        role="dialog"
        aria-modal="true"
        aria-label={`${name} is in`}
        className="relative w-full max-w-md rounded-2xl bg-white p-6 shadow-xl dark:bg-slate-900"
      >
        <CloseButton
          onClick={onDone}
          className="absolute top-4 right-4 rounded-lg p-1 text-gray-400 hover:bg-gray-100"
        />
        <CheckCircle2 aria-hidden="true" className="h-10 w-10 text-green-600" />
        <h2 className="mt-3 text-lg font-semibold text-ink dark:text-white">{name} is in</h2>
        <p className="text-sm text-ink-muted">
          Give {name} these details and they can sign in right now.
        </p>
        <div className="mt-4 rounded-xl border border-gray-200 p-4 dark:border-slate-700">
          <div className="flex items-center justify-between">
            <h3 className="text-sm font-semibold text-ink dark:text-white">Sign-in details</h3>
            <button type="button" className={SECONDARY} onClick={copy}>
              {copied ? 'Copied' : 'Copy'}
            </button>
          </div>
          <dl className="mt-3 grid grid-cols-[auto_1fr] gap-x-4 gap-y-1 text-sm">
            <dt className="text-ink-muted">Login</dt>
            <dd className="font-mono break-all text-ink dark:text-slate-100">{login}</dd>
            <dt className="text-ink-muted">Password</dt>
            <dd className="font-mono break-all text-ink dark:text-slate-100">{password}</dd>
          </dl>
        </div>
        <p className="mt-3 text-xs text-ink-muted">
          This is shown once — copy it now and share it with {name} directly.
        </p>
        <div className="mt-5 flex gap-3">
          <button type="button" className={SECONDARY} onClick={onAddAnother}>
            Add another
          </button>
          <button type="button" className={`${PRIMARY} flex-1`} onClick={onDone}>
            Done
          </button>
        </div>
      </section>
    </div>
  );
}
