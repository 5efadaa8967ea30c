import { SESSION_ENDED_MESSAGE } from './authClient';
import type { FetchLike } from './http';
import type { BackendResult } from './types';

/** What holding calls over an ended session needs of the sign-in. */
export interface SessionKeeper {
  isSessionEnded(): boolean;
  endSession(): void;
  whenResumed(): Promise<boolean>;
  accessToken(): Promise<string | null>;
  refreshSession(): Promise<BackendResult<unknown>>;
}

/** The code the server gives a token it refuses: ended, expired or not its own. */
const REFUSED_TOKEN_CODE = 'PGRST301';

type Refusal = 'ended' | 'refused' | null;

/**
 * Wraps the calls made with the signed-in user's token so that an ended session is met in
 * one place: the first answer that refuses the token ends the session, and every call made
 * with it from then on (that one included) waits, unsent, for the user to sign in again. The
 * same user carries on: each waiting call goes out with the new token and its caller never
 * sees the refusal. Anyone else, or a sign-out, releases the calls with the refusal.
 */
export function holdWhileEnded(fetchImpl: FetchLike, keeper: SessionKeeper): FetchLike {
  return async (input, init) => {
    if (!bearerOf(init)) return fetchImpl(input, init);
    let request = init;
    let refreshed = false;
    for (;;) {
      if (keeper.isSessionEnded()) {
        if (!(await waitUnlessAborted(keeper.whenResumed(), request.signal))) {
          return endedAnswer();
        }
        request = withBearer(request, await keeper.accessToken());
      }
      const response = await fetchImpl(input, request);
      const refusal = await refusalOf(response);
      if (refusal === null) return response;
      if (refusal === 'refused') {
        // An expired or unknown token: a refresh tells whether the session still stands.
        if (refreshed || keeper.isSessionEnded()) return response;
        refreshed = true;
        const renewal = await keeper.refreshSession();
        if (renewal.error && !keeper.isSessionEnded()) return response;
        if (!keeper.isSessionEnded()) {
          request = withBearer(request, await keeper.accessToken());
          continue;
        }
      }
      keeper.endSession();
      // Ended with no page to keep (at start-up): signed out, so the refusal is the answer.
      if (!keeper.isSessionEnded()) return response;
    }
  };
}

function bearerOf(init: RequestInit): string | null {
  const headers = init.headers as Record<string, string> | undefined;
  return headers?.Authorization ?? null;
}

function withBearer(init: RequestInit, token: string | null): RequestInit {
  const headers = { ...(init.headers as Record<string, string>) };
  if (token) headers.Authorization = `Bearer ${token}`;
  else delete headers.Authorization;
  return { ...init, headers };
}

async function refusalOf(response: Response): Promise<Refusal> {
  if (response.status !== 401) return null;
  let body: unknown;
  try {
    body = JSON.parse(await response.clone().text());
  } catch {
    return null;
  }
  if (!body || typeof body !== 'object') return null;
  const { code, message } = body as Record<string, unknown>;
  if (code !== REFUSED_TOKEN_CODE) return null;
  return message === SESSION_ENDED_MESSAGE ? 'ended' : 'refused';
}

function endedAnswer(): Response {
  return new Response(
    JSON.stringify({ code: REFUSED_TOKEN_CODE, message: SESSION_ENDED_MESSAGE }),
    {
      status: 401,
      headers: { 'Content-Type': 'application/json' },
    },
  );
}

/** A call given up while it waited rejects as fetch itself would. */
function waitUnlessAborted(
  resumed: Promise<boolean>,
  signal: AbortSignal | null | undefined,
): Promise<boolean> {
  if (!signal) return resumed;
  if (signal.aborted) return Promise.reject(abortReason(signal));
  return new Promise<boolean>((resolve, reject) => {
    const onAbort = () => reject(abortReason(signal));
    signal.addEventListener('abort', onAbort, { once: true });
    void resumed.then((value) => {
      signal.removeEventListener('abort', onAbort);
      resolve(value);
    });
  });
}

function abortReason(signal: AbortSignal): unknown {
  return signal.reason ?? new DOMException('The call was given up.', 'AbortError');
}
