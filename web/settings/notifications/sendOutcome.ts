import type { BackendResult } from '../../foundation/backend/types';

export type SendOutcome =
  { kind: 'failed'; reason: string } | { kind: 'skipped' } | { kind: 'sent' };

/** How a test or a retry went: a failure with its reason, a skip, or a send. */
export function sendOutcome(result: BackendResult<unknown>): SendOutcome {
  const data =
    result.data && typeof result.data === 'object' ? (result.data as Record<string, unknown>) : {};
  if (result.error || data.error) {
    const reason =
      typeof data.error === 'string' && data.error ? data.error : result.error?.message;
    return { kind: 'failed', reason: reason || 'Unknown error' };
  }
  if (data.skipped) return { kind: 'skipped' };
  return { kind: 'sent' };
}
