import { KeyRound } from 'lucide-react';
import { useId, useRef, useState } from 'react';
import {
  loadOtpWidget,
  otpFailureMessage,
  requestIdOf,
  sendOtpCode,
} from '../onboarding/otpWidget';
import { setMasterPassword, type ClinicSettingsRow } from '../security/masterPassword';
import { Modal } from '../ui/Modal';
import { useToast } from '../ui/ToastProvider';
import { keepDigits, toOtpPhone } from './securityChecks';
import { PRIMARY, SECONDARY } from './securityStyles';

export interface SetMasterPasswordDialogProps {
  open: boolean;
  row: ClinicSettingsRow | null;
  onClose(): void;
  onSaved(): void;
}

const HIDDEN_FIELD =
  'mt-1 w-full rounded-lg border border-gray-300 px-3 py-2 text-sm tracking-widest text-ink focus:border-brand-500 focus:ring-2 focus:ring-brand-100 focus:outline-none';

/** A new master password, confirmed by a WhatsApp code to the recovery phone. */
export function SetMasterPasswordDialog({
  open,
  row,
  onClose,
  onSaved,
}: SetMasterPasswordDialogProps) {
  const { showToast } = useToast();
  const ids = useId();
  const [step, setStep] = useState<1 | 2>(1);
  const [otp, setOtp] = useState('');
  const [password, setPassword] = useState('');
  const [confirm, setConfirm] = useState('');
  const [sending, setSending] = useState(false);
  const [saving, setSaving] = useState(false);
  const requestId = useRef<string | null>(null);
  const recoveryPhone = typeof row?.recovery_phone === 'string' ? row.recovery_phone : '';

  const reset = () => {
    setStep(1);
    setOtp('');
    setPassword('');
    setConfirm('');
    requestId.current = null;
  };

  const close = () => {
    reset();
    onClose();
  };

  const send = async () => {
    if (recoveryPhone.replace(/\D/g, '').length !== 10) {
      showToast('Add a verified recovery phone first.', 'error');
      return;
    }
    setSending(true);
    try {
      await loadOtpWidget();
      requestId.current = requestIdOf(await sendOtpCode(toOtpPhone(recoveryPhone)));
      setStep(2);
      showToast('Code sent on WhatsApp.');
    } catch (failure) {
      console.error('The master-password code could not be sent:', failure);
      showToast(otpFailureMessage(failure, 'Could not send code. Please try again.'), 'error');
    } finally {
      setSending(false);
    }
  };

  const save = async () => {
    if (!/^\d{6}$/.test(password)) {
      showToast('Password must be exactly 6 digits.', 'error');
      return;
    }
    if (password !== confirm) {
      showToast('Passwords do not match.', 'error');
      return;
    }
    if (!/^\d{6}$/.test(otp)) {
      showToast('Enter the 6-digit WhatsApp code.', 'error');
      return;
    }
    if (!row) return;
    setSaving(true);
    const { data, error } = await setMasterPassword({
      row,
      password,
      code: otp,
      requestId: requestId.current,
    });
    setSaving(false);
    if (error) {
      showToast(`Could not save password: ${error.message}`, 'error');
      return;
    }
    if (data === 'refused') {
      showToast('Incorrect or expired code.', 'error');
      return;
    }
    reset();
    onClose();
    onSaved();
    showToast('Master password updated.');
  };

  const hiddenField = (key: string, label: string, value: string, set: (v: string) => void) => (
    <div>
      <label htmlFor={`${ids}-${key}`} className="text-sm font-medium text-ink">
        {label}
      </label>
      <input
        id={`${ids}-${key}`}
        type="password"
        inputMode="numeric"
        autoComplete={key === 'otp' ? 'one-time-code' : 'new-password'}
        value={value}
        onChange={(event) => set(keepDigits(event.target.value, 6))}
        className={HIDDEN_FIELD}
      />
    </div>
  );

  return (
    <Modal
      open={open}
      onClose={close}
      title="Set the master password"
      icon={<KeyRound aria-hidden="true" className="h-5 w-5" />}
    >
      {step === 1 ? (
        <div className="space-y-4">
          <p className="text-sm text-ink">
            We will send a code on WhatsApp to {recoveryPhone}. You will need it on the next screen
            along with your new password.
          </p>
          <div className="flex justify-end gap-2">
            <button type="button" onClick={close} className={SECONDARY}>
              Cancel
            </button>
            <button
              type="button"
              disabled={sending}
              onClick={() => void send()}
              className={PRIMARY}
            >
              {sending ? 'Sending...' : 'Send code'}
            </button>
          </div>
        </div>
      ) : (
        <div className="space-y-4">
          <div>
            {hiddenField('otp', 'WhatsApp code', otp, setOtp)}
            <button
              type="button"
              disabled={sending}
              onClick={() => void send()}
              className="mt-1 text-sm font-medium text-brand-700 hover:text-brand-900 disabled:opacity-50"
            >
              {sending ? 'Sending...' : 'Resend code'}
            </button>
          </div>
          {hiddenField('new', 'New 6-digit code', password, setPassword)}
          {hiddenField('confirm', 'Confirm', confirm, setConfirm)}
          <p className="text-xs text-ink-muted">
            Numbers only. Exactly 6 digits, no letters or symbols. Avoid numbers that are easy to
            guess, such as the clinic's phone number, a birthday or 123456.
          </p>
          <div className="flex justify-end gap-2">
            <button type="button" onClick={close} className={SECONDARY}>
              Cancel
            </button>
            <button type="button" disabled={saving} onClick={() => void save()} className={PRIMARY}>
              {saving ? 'Saving...' : 'Save password'}
            </button>
          </div>
        </div>
      )}
    </Modal>
  );
}
