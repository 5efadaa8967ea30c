import { backendClient } from '../backend/backendClient';
import type { BackendResult } from '../backend/types';

/** The widget's identifier for a phone: "91" followed by the last ten of its digits. */
export function toOtpPhone(phone: string): string {
  return `91${phone.replace(/\D/g, '').slice(-10)}`;
}

/** Digits only, at most `max`. */
export function keepDigits(text: string, max: number): string {
  return text.replace(/\D/g, '').slice(0, max);
}

function unknownAnswer<T>(): BackendResult<T> {
  return { data: null, error: { message: 'The server gave an answer this page does not know.' } };
}

/** Mails a recovery code; a refusal in the function's answer comes back as an error. */
export async function sendRecoveryEmailCode(email: string): Promise<BackendResult<true>> {
  const { data, error } = await backendClient.functions.invoke('send-verification-email', {
    body: { email, purpose: 'recovery_email' },
  });
  const replyError =
    data && typeof data === 'object' ? (data as Record<string, unknown>).error : undefined;
  if (typeof replyError === 'string' && replyError) {
    return { data: null, error: { message: replyError } };
  }
  if (error) return { data: null, error };
  return { data: true, error: null };
}

/** The backend confirms the WhatsApp code for the number and only then stores it. */
export async function verifyRecoveryPhone(
  settingsId: string,
  phone: string,
  code: string,
): Promise<BackendResult<'ok' | 'refused'>> {
  const { data, error } = await backendClient.rpc<unknown>('verify_recovery_phone', {
    p_settings_id: settingsId,
    p_phone: phone,
    p_code: code,
  });
  if (error) return { data: null, error };
  return data === 'ok' || data === 'refused' ? { data, error: null } : unknownAnswer();
}

export type RecoveryEmailAnswer = 'no_match' | 'used' | 'expired' | 'success';

const EMAIL_ANSWERS: readonly unknown[] = ['no_match', 'used', 'expired', 'success'];

/** The backend checks the mailed code against its newest matching row and stores the address. */
export async function verifyRecoveryEmail(
  settingsId: string,
  email: string,
  code: string,
): Promise<BackendResult<RecoveryEmailAnswer>> {
  const { data, error } = await backendClient.rpc<unknown>('verify_recovery_email', {
    p_settings_id: settingsId,
    p_email: email,
    p_code: code,
    p_purpose: 'recovery_email',
  });
  if (error) return { data: null, error };
  return EMAIL_ANSWERS.includes(data)
    ? { data: data as RecoveryEmailAnswer, error: null }
    : unknownAnswer();
}
