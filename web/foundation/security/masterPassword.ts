import { backendClient } from '../backend/backendClient';
import type { BackendResult } from '../backend/types';

/** The clinic's settings row as the deletes and the dashboard lock read it. */
/** Session-storage key set to "1" once the dashboard's lock was passed in this tab. */
export const MASTER_PASSWORD_SESSION_KEY = 'master_password_verified';

/** Forgets a passed lock at sign-out, so the next person to sign in here meets it again. */
export function forgetMasterPasswordVerified(): void {
  window.sessionStorage.removeItem(MASTER_PASSWORD_SESSION_KEY);
}

export interface ClinicSettingsRow {
  id: string;
  clinic_id: string;
  /** The backend never hands out the digest: "set" when one is stored, else null. */
  master_password_hash?: string | null;
  master_password_set?: boolean | null;
  onboarding_dismissed?: boolean | null;
  phone?: string | null;
  recovery_phone?: string | null;
  [column: string]: unknown;
}

/**
 * The current clinic's settings row (the backend answers the current clinic's row to a
 * read that names no clinic). `data` is null when the clinic has no row; a failed read is
 * an `error`, never "no row", so that no caller mistakes it for an empty clinic.
 */
export async function fetchClinicSettings(): Promise<BackendResult<ClinicSettingsRow>> {
  const { data, error } = await backendClient
    .from<ClinicSettingsRow>('clinic_settings')
    .select('*')
    .limit(1)
    .maybeSingle();
  if (error) return { data: null, error };
  return { data, error: null };
}

/**
 * The same row for a screen's read, which takes null data for a failure: a clinic with no row
 * answers `{ row: null }`.
 */
export async function readCurrentClinicSettings<
  Settings extends ClinicSettingsRow = ClinicSettingsRow,
>(): Promise<BackendResult<{ row: Settings | null }>> {
  const { data, error } = await fetchClinicSettings();
  if (error) return { data: null, error };
  return { data: { row: (data as Settings | null) ?? null }, error: null };
}

/** A clinic has a master password only with the flag set and a digest stored. */
export function hasMasterPassword(row: ClinicSettingsRow | null | undefined): boolean {
  return Boolean(row && row.master_password_set === true && row.master_password_hash);
}

export function dismissOnboarding(settingsId: string) {
  return backendClient
    .from('clinic_settings')
    .update({ onboarding_dismissed: true })
    .eq('id', settingsId);
}

/**
 * Asks the backend whether the digits are the clinic's master password; a yes also lets
 * this user make guarded deletes for a few minutes. Errors and unanswered checks are a no.
 */
export async function verifyMasterPassword(
  digits: string,
  row: ClinicSettingsRow | null | undefined,
): Promise<boolean> {
  if (!row || !hasMasterPassword(row)) return false;
  const { data, error } = await backendClient.rpc<unknown>('verify_master_password', {
    p_settings_id: row.id,
    p_password: digits,
  });
  if (error) {
    console.error('The master password could not be checked:', error.message);
    return false;
  }
  return data === true;
}

export interface MasterPasswordRequest {
  row: ClinicSettingsRow;
  password: string;
  /** The WhatsApp code the user typed. */
  code: string;
  /** The id the one-time-password widget gave when it sent the code, when it gave one. */
  requestId: string | null;
}

/**
 * Has the backend confirm the WhatsApp code and store the new master password. Answers
 * "ok", "refused" (the code was not confirmed) or an error with the backend's message.
 */
export async function setMasterPassword(
  request: MasterPasswordRequest,
): Promise<BackendResult<'ok' | 'refused'>> {
  const { data, error } = await backendClient.rpc<unknown>('set_master_password', {
    p_settings_id: request.row.id,
    p_password: request.password,
    p_otp_code: request.code,
    p_request_id: request.requestId,
  });
  if (error) return { data: null, error };
  if (data === 'ok' || data === 'refused') return { data, error: null };
  return { data: null, error: { message: 'The server gave an answer this page does not know.' } };
}

/** Only the digits of a typed or pasted text, at most six. */
export function keepSixDigits(text: string): string {
  return text.replace(/\D/g, '').slice(0, 6);
}

/** A phone with all but its last four digits hidden; "your number" when there is none. */
export function maskPhone(phone: string | null | undefined): string {
  const digits = (phone ?? '').replace(/\D/g, '');
  if (!digits) return 'your number';
  const shown = digits.slice(-4);
  return '•'.repeat(digits.length - shown.length) + shown;
}
