// A backend client for the page tests: the real client over a fetch that records every
// request and answers from the test's own handler.

import { createTestBackendClient } from '../foundation/backend/testBackendClient';
import type { WebSocketLike } from '../foundation/backend/realtimeClient';

export interface FakeCall {
  method: string;
  /** "rest", "functions" or "storage". */
  kind: string;
  /** The table, procedure, function or bucket path named by the address. */
  name: string;
  params: URLSearchParams;
  body: unknown;
  /** The request's abort signal, when it has one. */
  signal: AbortSignal | null;
}

export interface FakeAnswer {
  status?: number;
  body?: unknown;
  headers?: Record<string, string>;
}

/** An answer, or a promise of one to hold the request until the test settles it. */
export type FakeHandler = (
  call: FakeCall,
) => FakeAnswer | undefined | Promise<FakeAnswer | undefined>;

/** Waits for the answer as a browser's fetch would: a cancelled request fails at once. */
function unlessAborted<T>(answer: Promise<T>, signal: AbortSignal | null): Promise<T> {
  if (!signal) return answer;
  return new Promise((resolve, reject) => {
    const abort = () => reject(new DOMException('The operation was aborted.', 'AbortError'));
    if (signal.aborted) abort();
    signal.addEventListener('abort', abort);
    answer.then(resolve, reject);
  });
}

function idleSocket(): WebSocketLike {
  return {
    readyState: 0,
    onopen: null,
    onclose: null,
    onerror: null,
    onmessage: null,
    send: () => undefined,
    close: () => undefined,
  };
}

export function createFakeBackend() {
  const calls: FakeCall[] = [];
  let handler: FakeHandler = () => undefined;
  const client = createTestBackendClient({
    connectSocket: idleSocket,
    fetch: async (input, init) => {
      const url = new URL(input);
      const [, kind, , ...rest] = url.pathname.split('/');
      const text = typeof init.body === 'string' ? init.body : undefined;
      const call: FakeCall = {
        method: init.method ?? 'GET',
        kind,
        name: decodeURIComponent(rest.join('/')),
        params: url.searchParams,
        body: text ? JSON.parse(text) : init.body,
        signal: init.signal ?? null,
      };
      calls.push(call);
      const answer = (await unlessAborted(Promise.resolve(handler(call)), call.signal)) ?? {};
      const status = answer.status ?? (call.method === 'GET' ? 200 : 201);
      const body = answer.body ?? (call.method === 'GET' ? [] : undefined);
      return new Response(body === undefined ? null : JSON.stringify(body), {
        status,
        headers: { 'Content-Type': 'application/json', ...answer.headers },
      });
    },
  });
  return {
    client,
    calls,
    /** Sets how the backend answers; unanswered reads give no rows. */
    answer(next: FakeHandler) {
      handler = next;
    },
    writes(table: string) {
      return calls.filter(
        (c) => c.kind === 'rest' && c.name === table && c.method !== 'GET' && c.method !== 'HEAD',
      );
    },
    messages() {
      return calls
        .filter((c) => c.kind === 'functions' && c.name === 'send-whatsapp-message')
        .map(
          (c) =>
            c.body as {
              eventKey: string;
              recipientPhone: string;
              variables: Record<string, string>;
            },
        );
    },
  };
}

/** One fake shared by a test file and its mocked backend client module. */
export const sharedFake = createFakeBackend();
