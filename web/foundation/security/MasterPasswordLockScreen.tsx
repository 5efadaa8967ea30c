import { Lock } from 'lucide-react';
import { useRef, useState, type FormEvent } from 'react';
import { createPortal } from 'react-dom';
import { MasterPasswordField } from './MasterPasswordField';
import { verifyMasterPassword, type ClinicSettingsRow } from './masterPassword';

export interface MasterPasswordLockScreenProps {
  open: boolean;
  securityRow: ClinicSettingsRow | null | undefined;
  onUnlock(): void;
}

/** Covers the window until the master password is confirmed; it has no way out but that. */
export function MasterPasswordLockScreen({
  open,
  securityRow,
  onUnlock,
}: MasterPasswordLockScreenProps) {
  const [digits, setDigits] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [checking, setChecking] = useState(false);
  const field = useRef<HTMLInputElement>(null);

  if (!open) return null;

  const submit = async (event?: FormEvent) => {
    event?.preventDefault();
    if (checking) return;
    if (digits.length !== 6) {
      setError('Enter your 6-digit master password.');
      return;
    }
    setChecking(true);
    const match = await verifyMasterPassword(digits, securityRow);
    setChecking(false);
    if (!match) {
      setError('Incorrect password.');
      setDigits('');
      // A press on Unlock moved the focus away; the next try is typed straight in.
      field.current?.focus();
      return;
    }
    onUnlock();
  };

  return createPortal(
    <div className="fixed inset-0 z-[80] flex items-center justify-center bg-brand-950/95 p-4">
      <form
        onSubmit={submit}
        aria-label="Enter master password"
        className="w-full max-w-sm rounded-2xl bg-white p-8 text-center shadow-2xl dark:bg-slate-900"
      >
        <div className="mx-auto mb-4 flex h-14 w-14 items-center justify-center rounded-full bg-brand-50 text-brand-700">
          <Lock aria-hidden="true" className="h-7 w-7" />
        </div>
        <h2 className="text-xl font-semibold text-ink dark:text-white">Enter master password</h2>
        <p className="mt-1 text-sm text-ink-muted">
          Confirm it's you to continue to the dashboard.
        </p>
        <MasterPasswordField
          inputRef={field}
          value={digits}
          onChange={(next) => {
            setDigits(next);
            setError(null);
          }}
          onEnter={() => void submit()}
          className="mt-5 w-full rounded-lg border border-gray-300 px-3 py-2 text-center text-lg tracking-[0.5em] focus:border-brand-500 focus:ring-2 focus:ring-brand-100 focus:outline-none"
        />
        <p role="alert" className="mt-2 min-h-5 text-sm text-red-600">
          {error}
        </p>
        <button
          type="submit"
          disabled={checking || digits.length !== 6}
          className="mt-3 w-full rounded-lg bg-brand-900 px-4 py-2.5 text-sm font-semibold text-white hover:bg-brand-800 disabled:opacity-50"
        >
          {checking ? 'Checking...' : 'Unlock'}
        </button>
      </form>
    </div>,
    document.body,
  );
}
