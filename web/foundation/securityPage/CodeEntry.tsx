import { keepDigits } from './securityChecks';
import { FIELD, PRIMARY, SECONDARY } from './securityStyles';

export interface CodeEntryProps {
  /** The code field's accessible name. */
  label: string;
  code: string;
  onCode(code: string): void;
  checking: boolean;
  onVerify(): void;
  sending: boolean;
  onResend(): void;
}

/** The six-digit code field of a verification card, with its "Verify" and "Resend" buttons. */
export function CodeEntry({
  label,
  code,
  onCode,
  checking,
  onVerify,
  sending,
  onResend,
}: CodeEntryProps) {
  return (
    <>
      <input
        aria-label={label}
        inputMode="numeric"
        autoComplete="one-time-code"
        placeholder="6-digit code"
        value={code}
        onChange={(event) => onCode(keepDigits(event.target.value, 6))}
        className={FIELD}
      />
      <button type="button" disabled={checking} onClick={onVerify} className={PRIMARY}>
        {checking ? 'Verifying...' : 'Verify'}
      </button>
      <button type="button" disabled={sending} onClick={onResend} className={SECONDARY}>
        Resend
      </button>
    </>
  );
}
