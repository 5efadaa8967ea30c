import { Pencil } from 'lucide-react';
import { useState } from 'react';
import type { ClinicSettingsRow } from '../security/masterPassword';
import { useToast } from '../ui/ToastProvider';
import { loadOtpWidget, otpFailureMessage, sendOtpCode } from '../onboarding/otpWidget';
import { keepDigits, toOtpPhone, verifyRecoveryPhone } from './securityChecks';
import { CodeEntry } from './CodeEntry';
import { FIELD, PRIMARY, SECONDARY, SecurityCard, VerifiedChip } from './securityStyles';

export interface PhoneCardProps {
  row: ClinicSettingsRow | null;
  onSaved(): void;
}

/** The recovery phone: stored by the backend once a WhatsApp code to it is confirmed. */
export function PhoneCard({ row, onSaved }: PhoneCardProps) {
  const { showToast } = useToast();
  const stored = typeof row?.recovery_phone === 'string' ? row.recovery_phone : '';
  const [phone, setPhone] = useState(stored);
  const [editing, setEditing] = useState(false);
  const [codeSent, setCodeSent] = useState(false);
  const [code, setCode] = useState('');
  const [sending, setSending] = useState(false);
  const [checking, setChecking] = useState(false);

  const send = async () => {
    if (phone.length !== 10) {
      showToast('Enter a valid 10-digit phone number.', 'error');
      return;
    }
    setSending(true);
    try {
      await loadOtpWidget();
      await sendOtpCode(toOtpPhone(phone));
      setCodeSent(true);
      showToast('Verification code sent on WhatsApp.');
    } catch (failure) {
      console.error('The recovery phone code could not be sent:', failure);
      showToast(otpFailureMessage(failure, 'Could not send code. Please try again.'), 'error');
    } finally {
      setSending(false);
    }
  };

  const verify = async () => {
    if (!row || code.length !== 6) {
      showToast('Enter the 6-digit code.', 'error');
      return;
    }
    setChecking(true);
    const { data, error } = await verifyRecoveryPhone(row.id, phone, code);
    setChecking(false);
    if (error) {
      showToast(`Could not verify the code: ${error.message}`, 'error');
      return;
    }
    if (data === 'refused') {
      showToast('Incorrect or expired code.', 'error');
      return;
    }
    setEditing(false);
    setCodeSent(false);
    setCode('');
    onSaved();
    showToast('Phone verified and saved.');
  };

  const cancel = () => {
    setEditing(false);
    setCodeSent(false);
    setCode('');
  };

  return (
    <SecurityCard
      title="Phone"
      chip={<VerifiedChip verified={row?.recovery_phone_verified === true} />}
    >
      {!editing ? (
        <button
          type="button"
          onClick={() => setEditing(true)}
          className="flex items-center gap-2 text-sm font-medium text-ink"
        >
          {stored || 'Not set'}
          <Pencil aria-label="Edit phone" className="h-4 w-4 text-ink-muted" />
        </button>
      ) : !codeSent ? (
        <div className="flex flex-wrap gap-2">
          <input
            aria-label="Recovery phone"
            type="tel"
            inputMode="numeric"
            placeholder="10-digit phone"
            value={phone}
            onChange={(event) => setPhone(keepDigits(event.target.value, 10))}
            className={FIELD}
          />
          <button type="button" disabled={sending} onClick={() => void send()} className={PRIMARY}>
            {sending ? 'Sending...' : 'Send code'}
          </button>
          <button type="button" onClick={cancel} className={SECONDARY}>
            Cancel
          </button>
        </div>
      ) : (
        <div className="flex flex-wrap gap-2">
          <CodeEntry
            label="Phone code"
            code={code}
            onCode={setCode}
            checking={checking}
            onVerify={() => void verify()}
            sending={sending}
            onResend={() => void send()}
          />
          <button type="button" onClick={cancel} className={SECONDARY}>
            Cancel
          </button>
        </div>
      )}
      <p className="mt-3 text-xs text-ink-muted">
        We send a WhatsApp code to this number — it's only saved here once that code is verified.
      </p>
    </SecurityCard>
  );
}
