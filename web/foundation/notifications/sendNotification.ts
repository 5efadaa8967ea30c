import { backendClient } from '../backend/backendClient';
import type { BackendResult } from '../backend/types';

export type NotificationVariables = Record<string, string | number>;

/**
 * Asks the backend to send one templated WhatsApp message. Never throws: a failed call
 * comes back in `error`, with the function's error body in `data` when it sent one.
 */
export async function sendNotification(
  clinicId: string,
  eventKey: string,
  recipientPhone: string,
  variables: NotificationVariables,
): Promise<BackendResult<unknown>> {
  const result = await backendClient.functions.invoke('send-whatsapp-message', {
    body: { clinicId, eventKey, recipientPhone, variables },
  });
  if (!result.error) return { data: result.data, error: null };
  console.error(`Notification "${eventKey}" failed:`, result.error, result.data);
  return { data: result.data, error: result.error };
}

/** A message counts as sent only without a call error and without `error` or `skipped` in its answer. */
export function notificationWasSent(result: BackendResult<unknown>): boolean {
  if (result.error) return false;
  const data = result.data;
  if (data && typeof data === 'object') {
    const fields = data as Record<string, unknown>;
    if (fields.error || fields.skipped) return false;
  }
  return true;
}
