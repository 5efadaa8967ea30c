import { Lock } from 'lucide-react';
import { useId, useState, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { MasterPasswordField } from './MasterPasswordField';
import { hasMasterPassword, verifyMasterPassword } from './masterPassword';
import type { ClinicSettingsRead } from './useClinicSettingsRead';
import { ReadFailed } from '../ui/ReadFailed';
import { SectionLoader } from '../ui/Spinner';
import { useEscapeToClose } from '../ui/useEscapeToClose';

export interface GuardedDeleteDialogProps {
  open: boolean;
  title: ReactNode;
  description?: ReactNode;
  confirmLabel?: string;
  /**
   * The read of the clinic's settings row, which says whether a master password is set. Until
   * it has come back the dialog offers nothing but Cancel (and Try again when it failed).
   */
  security: ClinicSettingsRead;
  onCancel(): void;
  /** Runs the delete once the backend has accepted the master password. */
  onConfirmed(): void | Promise<void>;
}

/** The security page, where an owner sets the master password. */
export const MASTER_PASSWORD_SETUP_ADDRESS = '/admin/security/activity';

/**
 * Asks for the clinic's master password before a delete that nothing can undo. The
 * backend checks the digits and only then allows the delete itself; without a master
 * password the delete cannot be made at all.
 */
export function GuardedDeleteDialog({
  open,
  title,
  description,
  confirmLabel = 'Confirm',
  security,
  onCancel,
  onConfirmed,
}: GuardedDeleteDialogProps) {
  const [digits, setDigits] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [checking, setChecking] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const ids = useId();
  const cancel = () => {
    setDigits('');
    setError(null);
    onCancel();
  };
  useEscapeToClose(cancel, open);

  if (!open) return null;
  const securityRow = security.status === 'data' ? security.data.row : null;
  const guarded = security.status === 'data' && hasMasterPassword(securityRow);

  const submit = async () => {
    if (checking || confirming) return;
    if (digits.length !== 6) {
      setError('Enter the 6-digit master password.');
      return;
    }
    setChecking(true);
    const match = await verifyMasterPassword(digits, securityRow);
    setChecking(false);
    if (!match) {
      setError('Incorrect master password.');
      return;
    }
    setDigits('');
    setConfirming(true);
    try {
      await onConfirmed();
    } finally {
      setConfirming(false);
    }
  };

  return createPortal(
    <div className="fixed inset-0 z-[90] flex items-center justify-center p-4">
      <div className="absolute inset-0 bg-black/60" />
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby={`${ids}-title`}
        className="relative w-full max-w-sm rounded-2xl bg-white p-6 shadow-2xl dark:bg-slate-900"
      >
        <div className="mb-4 flex flex-col items-center text-center">
          <div className="mb-3 flex h-12 w-12 items-center justify-center rounded-full bg-red-50 text-red-600">
            <Lock aria-hidden="true" className="h-6 w-6" />
          </div>
          <h2 id={`${ids}-title`} className="text-lg font-semibold text-ink dark:text-white">
            {title}
          </h2>
          {description && <div className="mt-1 text-sm text-ink-muted">{description}</div>}
        </div>
        {security.status === 'loading' ? (
          <SectionLoader size="panel" label="Loading the master password setting" />
        ) : security.status === 'failed' ? (
          <ReadFailed onRetry={security.retry}>
            <p>Could not check the clinic&apos;s master password: {security.message}</p>
          </ReadFailed>
        ) : guarded ? (
          <>
            <MasterPasswordField
              value={digits}
              onChange={(next) => {
                setDigits(next);
                setError(null);
              }}
              onEnter={() => void submit()}
              placeholder="••••••"
              className="w-full rounded-lg border border-gray-300 px-3 py-2 text-center text-lg tracking-[0.5em] focus:border-red-400 focus:ring-2 focus:ring-red-100 focus:outline-none"
            />
            <p role="alert" className="mt-2 min-h-5 text-center text-sm text-red-600">
              {error}
            </p>
          </>
        ) : (
          <p className="text-center text-sm text-ink">
            No master password is set up yet.{' '}
            <a
              href={MASTER_PASSWORD_SETUP_ADDRESS}
              className="font-medium text-brand-700 underline"
            >
              Set it up in Control Center
            </a>{' '}
            to enable this check.
          </p>
        )}
        <div className="mt-5 flex justify-end gap-2">
          <button
            type="button"
            onClick={cancel}
            className="rounded-lg border border-gray-300 px-4 py-2 text-sm font-medium text-ink hover:bg-gray-50"
          >
            Cancel
          </button>
          {guarded && (
            <button
              type="button"
              onClick={() => void submit()}
              disabled={checking || confirming || digits.length !== 6}
              className="rounded-lg bg-red-600 px-4 py-2 text-sm font-medium text-white hover:bg-red-700 disabled:opacity-50"
            >
              {checking ? 'Checking...' : confirmLabel}
            </button>
          )}
        </div>
      </div>
    </div>,
    document.body,
  );
}
