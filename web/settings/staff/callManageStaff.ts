import { backendClient } from '../../foundation/backend/backendClient';

export interface ManageStaffDeps {
  /** The backend address, without a trailing slash. */
  baseUrl: string;
  accessToken(): Promise<string | null>;
  fetch(input: string, init: RequestInit): Promise<Response>;
}

const liveDeps: ManageStaffDeps = {
  baseUrl: backendClient.url,
  accessToken: () => backendClient.auth.accessToken(),
  fetch: (input, init) => fetch(input, init),
};

/** What the staff-account function's refusal says: `error`, with `detail` after a colon. */
function refusalText(body: Record<string, unknown>, fallback: string): string {
  const error = typeof body.error === 'string' ? body.error : '';
  if (!error) return fallback;
  return body.detail === undefined || body.detail === null
    ? error
    : `${error}: ${String(body.detail)}`;
}

/**
 * Posts one action to the staff-account function with the signed-in user's bearer token.
 * Answers `{ error: null }` on any 2xx, else the function's message (or `fallback`).
 */
export async function callManageStaff(
  body: Record<string, unknown>,
  fallback: string,
  deps: ManageStaffDeps = liveDeps,
): Promise<{ error: string | null }> {
  const token = await deps.accessToken();
  let response: Response;
  try {
    response = await deps.fetch(`${deps.baseUrl}/functions/v1/manage-staff`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token ?? ''}` },
      body: JSON.stringify(body),
    });
  } catch (failure) {
    return { error: failure instanceof Error ? failure.message : String(failure) };
  }
  let answer: Record<string, unknown> = {};
  try {
    const parsed: unknown = await response.json();
    if (parsed && typeof parsed === 'object') answer = parsed as Record<string, unknown>;
  } catch {
    // A body that is not JSON reads as an empty object.
  }
  if (response.ok) return { error: null };
  return { error: refusalText(answer, fallback) };
}
