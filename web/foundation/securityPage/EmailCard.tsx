import { Pencil } from 'lucide-react';
import { useState } from 'react';
import type { ClinicSettingsRow } from '../security/masterPassword';
import { useToast } from '../ui/ToastProvider';
import {
  sendRecoveryEmailCode,
  verifyRecoveryEmail,
  type RecoveryEmailAnswer,
} from './securityChecks';
import { CodeEntry } from './CodeEntry';
import { FIELD, PRIMARY, SECONDARY, SecurityCard, VerifiedChip } from './securityStyles';

export interface EmailCardProps {
  row: ClinicSettingsRow | null;
  onSaved(): void;
}

const REFUSALS: Record<Exclude<RecoveryEmailAnswer, 'success'>, string> = {
  no_match: 'Incorrect code.',
  used: 'This code has already been used.',
  expired: 'This code has expired — request a new one.',
};

/** The recovery e-mail: stored by the backend once the mailed code is confirmed. */
export function EmailCard({ row, onSaved }: EmailCardProps) {
  const { showToast } = useToast();
  const stored = typeof row?.recovery_email === 'string' ? row.recovery_email : '';
  const [email, setEmail] = useState(stored);
  const [editing, setEditing] = useState(false);
  const [codeSent, setCodeSent] = useState(false);
  const [code, setCode] = useState('');
  const [sending, setSending] = useState(false);
  const [checking, setChecking] = useState(false);

  const send = async () => {
    const address = email.trim();
    if (!address) {
      showToast('Enter an email address first.', 'error');
      return;
    }
    setSending(true);
    const { error } = await sendRecoveryEmailCode(address);
    setSending(false);
    if (error) {
      showToast(`Could not send code: ${error.message}`, 'error');
      return;
    }
    setCodeSent(true);
    showToast('Verification code sent — check the inbox.');
  };

  const verify = async () => {
    if (!code || !row) return;
    setChecking(true);
    const { data, error } = await verifyRecoveryEmail(row.id, email.trim(), code);
    setChecking(false);
    if (error) {
      showToast(`Could not verify the code: ${error.message}`, 'error');
      return;
    }
    if (data !== 'success') {
      showToast(REFUSALS[data!], 'error');
      return;
    }
    setEditing(false);
    setCodeSent(false);
    setCode('');
    onSaved();
    showToast('Email verified successfully.');
  };

  return (
    <SecurityCard
      title="Email"
      chip={<VerifiedChip verified={row?.recovery_email_verified === true} />}
    >
      {!editing ? (
        <button
          type="button"
          onClick={() => setEditing(true)}
          className="flex items-center gap-2 text-sm font-medium text-ink"
        >
          {stored || 'Not set'}
          <Pencil aria-label="Edit email" className="h-4 w-4 text-ink-muted" />
        </button>
      ) : (
        <div className="flex flex-wrap gap-2">
          <input
            aria-label="Recovery email"
            type="email"
            placeholder="owner@yourclinic.com"
            value={email}
            onChange={(event) => {
              setEmail(event.target.value);
              setCodeSent(false);
            }}
            className={FIELD}
          />
          {!codeSent ? (
            <button
              type="button"
              disabled={sending}
              onClick={() => void send()}
              className={PRIMARY}
            >
              {sending ? 'Sending...' : 'Send code'}
            </button>
          ) : (
            <>
              <CodeEntry
                label="Email code"
                code={code}
                onCode={setCode}
                checking={checking}
                onVerify={() => void verify()}
                sending={sending}
                onResend={() => void send()}
              />
            </>
          )}
          <button type="button" onClick={() => setEditing(false)} className={SECONDARY}>
            Cancel
          </button>
        </div>
      )}
      <p className="mt-3 text-xs text-ink-muted">
        We email a code to this address — it's only saved here once that code is verified.
      </p>
    </SecurityCard>
  );
}
