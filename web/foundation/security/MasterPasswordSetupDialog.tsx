import { Check } from 'lucide-react';
import { useEffect, useId, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { CloseButton } from '../ui/CloseButton';
import {
  keepSixDigits,
  maskPhone,
  setMasterPassword,
  type ClinicSettingsRow,
} from './masterPassword';
import {
  attachOtpWidgetScript,
  OtpWidgetNotLoadedError,
  otpFailureMessage,
  otpWidgetCanStart,
  requestIdOf,
  sendOtpCode,
  startOtpWidget,
} from '../onboarding/otpWidget';

export interface MasterPasswordSetupDialogProps {
  open: boolean;
  securityRow: ClinicSettingsRow | null | undefined;
  onClose(): void;
  onPasswordSet(): void;
}

/** The widget needs a moment after starting before it can send. */
const SEND_DELAY_MS = 300;

const STEPS = [
  { label: 'Clinic details', done: true },
  { label: 'Security', done: false },
  { label: 'Treatments', done: true },
];

const FIELD =
  'w-full rounded-lg border border-gray-300 px-3 py-2 text-sm tracking-widest focus:border-brand-500 focus:ring-2 focus:ring-brand-100 focus:outline-none';

/**
 * "Let us get your clinic ready": sets the master password once a WhatsApp code sent to
 * the clinic's phone has been confirmed by the backend.
 */
export function MasterPasswordSetupDialog({
  open,
  securityRow,
  onClose,
  onPasswordSet,
}: MasterPasswordSetupDialogProps) {
  const [scriptReady, setScriptReady] = useState(false);
  const [codeSent, setCodeSent] = useState(false);
  const [sending, setSending] = useState(false);
  const [setting, setSetting] = useState(false);
  const [code, setCode] = useState('');
  const [password, setPassword] = useState('');
  const [repeat, setRepeat] = useState('');
  const [error, setError] = useState<string | null>(null);
  // Set before the widget starts, so that a second press cannot start a second send.
  const sendUnderWay = useRef(false);
  const requestId = useRef<string | null>(null);
  const sendTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const ids = useId();

  useEffect(() => {
    attachOtpWidgetScript(() => setScriptReady(true));
    return () => {
      if (sendTimer.current) clearTimeout(sendTimer.current);
    };
  }, []);

  useEffect(() => {
    if (open) return;
    setCodeSent(false);
    setCode('');
    setPassword('');
    setRepeat('');
    setError(null);
    requestId.current = null;
  }, [open]);

  if (!open) return null;

  const phone = securityRow?.phone || securityRow?.recovery_phone || null;
  const masked = maskPhone(phone);

  const endSend = (message: string | null) => {
    sendUnderWay.current = false;
    setSending(false);
    if (message) setError(message);
  };

  const sendCode = () => {
    if (sendUnderWay.current) return;
    if (!scriptReady || !otpWidgetCanStart()) {
      setError('Verification is still loading. Please wait a moment and try again.');
      return;
    }
    if (!phone) {
      setError('No phone number on file for this clinic.');
      return;
    }
    sendUnderWay.current = true;
    setSending(true);
    setError(null);
    startOtpWidget(
      (answer) => {
        requestId.current = requestIdOf(answer) ?? requestId.current;
      },
      () => endSend('Could not send code. Please try again.'),
    );
    sendTimer.current = setTimeout(() => {
      sendTimer.current = null;
      sendOtpCode(phone.replace(/\D/g, '')).then(
        (answer) => {
          requestId.current = requestIdOf(answer) ?? requestId.current;
          setCodeSent(true);
          endSend(null);
        },
        (failure: unknown) => {
          if (failure instanceof OtpWidgetNotLoadedError) {
            endSend('Verification is still loading. Please try again in a moment.');
            return;
          }
          console.error('The master-password code could not be sent:', failure);
          endSend(
            otpFailureMessage(
              failure,
              'Could not send code. Please check the number and try again.',
            ),
          );
        },
      );
    }, SEND_DELAY_MS);
  };

  const submit = async () => {
    setError(null);
    if (code.length !== 6) {
      setError('Enter the 6-digit code sent to WhatsApp.');
      return;
    }
    if (!/^\d{6}$/.test(password)) {
      setError('Master password must be exactly 6 digits.');
      return;
    }
    if (password !== repeat) {
      setError('Passwords do not match.');
      return;
    }
    if (!securityRow) {
      setError('No phone number on file for this clinic.');
      return;
    }
    setSetting(true);
    const { data, error: failure } = await setMasterPassword({
      row: securityRow,
      password,
      code,
      requestId: requestId.current,
    });
    setSetting(false);
    if (failure) setError(failure.message);
    else if (data === 'refused') setError('Incorrect or expired code.');
    else onPasswordSet();
  };

  return createPortal(
    <div className="fixed inset-0 z-[70] flex items-center justify-center bg-black/50 p-4">
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby={`${ids}-title`}
        className="relative w-full max-w-lg rounded-2xl bg-white shadow-2xl dark:bg-slate-900"
      >
        <div className="flex items-start justify-between gap-4 border-b border-gray-100 px-6 py-5">
          <div>
            <h2 id={`${ids}-title`} className="text-xl font-semibold text-ink dark:text-white">
              Let us get your clinic ready
            </h2>
            <p className="mt-1 text-sm text-ink-muted">
              Three quick things. You can skip any of them and come back later.
            </p>
          </div>
          <CloseButton onClick={onClose} />
        </div>
        <ol className="flex items-center justify-between gap-2 px-6 pt-4 text-xs">
          {STEPS.map((step, index) => (
            <li
              key={step.label}
              aria-current={step.done ? undefined : 'step'}
              className={`flex items-center gap-2 ${step.done ? 'text-ink-muted' : 'font-semibold text-brand-800'}`}
            >
              <span
                className={`flex h-6 w-6 items-center justify-center rounded-full ${step.done ? 'bg-green-100 text-green-700' : 'bg-brand-900 text-white'}`}
              >
                {step.done ? <Check aria-hidden="true" className="h-3.5 w-3.5" /> : index + 1}
              </span>
              {step.label}
            </li>
          ))}
        </ol>
        <div className="space-y-4 px-6 py-5">
          <div>
            <h3 className="font-semibold text-ink dark:text-white">Set your master password</h3>
            <p className="mt-1 text-sm text-ink-muted">
              Six digits, asked for before deleting a patient, a paid bill, or a payment already
              recorded.
            </p>
          </div>
          {!codeSent ? (
            <div className="space-y-3">
              <p className="text-sm text-ink">
                We will send a code on WhatsApp to {masked} to confirm it is you.
              </p>
              <button
                type="button"
                onClick={sendCode}
                disabled={sending}
                className="rounded-lg bg-brand-900 px-4 py-2 text-sm font-medium text-white hover:bg-brand-800 disabled:opacity-60"
              >
                {sending ? 'Sending...' : 'Send me the code'}
              </button>
            </div>
          ) : (
            <div className="space-y-3">
              <p className="text-sm text-ink">Code sent to {masked}</p>
              <input
                aria-label="WhatsApp code"
                inputMode="numeric"
                autoComplete="one-time-code"
                placeholder="6-digit code"
                value={code}
                onChange={(event) => setCode(keepSixDigits(event.target.value))}
                className={FIELD}
              />
              <label className="block text-sm font-medium text-ink">
                New master password
                <input
                  type="password"
                  inputMode="numeric"
                  autoComplete="new-password"
                  value={password}
                  onChange={(event) => setPassword(keepSixDigits(event.target.value))}
                  className={`mt-1 ${FIELD}`}
                />
              </label>
              <label className="block text-sm font-medium text-ink">
                Type it again
                <input
                  type="password"
                  inputMode="numeric"
                  autoComplete="new-password"
                  value={repeat}
                  onChange={(event) => setRepeat(keepSixDigits(event.target.value))}
                  className={`mt-1 ${FIELD}`}
                />
              </label>
              <button
                type="button"
                onClick={sendCode}
                disabled={sending}
                className="text-sm font-medium text-brand-700 underline disabled:opacity-60"
              >
                Send the code again
              </button>
            </div>
          )}
          {error && (
            <div
              role="alert"
              className="rounded-lg border border-red-200 bg-red-50 px-3 py-2 text-sm text-red-700"
            >
              {error}
            </div>
          )}
        </div>
        <div className="border-t border-gray-100 px-6 py-4">
          <div className="flex justify-end gap-2">
            <button
              type="button"
              onClick={onClose}
              className="rounded-lg border border-gray-300 px-4 py-2 text-sm font-medium text-ink hover:bg-gray-50"
            >
              Skip
            </button>
            <button
              type="button"
              onClick={() => void submit()}
              disabled={!codeSent || setting}
              className="rounded-lg bg-brand-900 px-4 py-2 text-sm font-medium text-white hover:bg-brand-800 disabled:opacity-50"
            >
              {setting ? 'Setting...' : 'Set password →'}
            </button>
          </div>
          <div className="mt-3 text-center">
            <button
              type="button"
              onClick={onClose}
              className="text-sm text-ink-muted underline hover:text-ink"
            >
              I will do all of this later
            </button>
            <p className="mt-1 text-xs text-ink-muted">
              Anything you skip stays in Control Center, under the setup ring.
            </p>
          </div>
        </div>
      </div>
    </div>,
    document.body,
  );
}
