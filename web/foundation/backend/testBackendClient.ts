import { createBackendClient, type BackendClient } from './createBackendClient';
import type { FetchLike } from './http';
import type { WebSocketFactory } from './realtimeClient';

/**
 * The real backend client for a test: requests go to its fetch, the session stays in memory.
 * Identical reads on their way together still share one answer, but none is kept after it:
 * a test's server changes its rows between reads without the client writing.
 */
export function createTestBackendClient({
  fetch,
  connectSocket,
}: {
  fetch: FetchLike;
  connectSocket: WebSocketFactory;
}): BackendClient {
  const store = new Map<string, string>();
  return createBackendClient({
    settings: { url: 'http://backend.test', anonKey: 'anon' },
    sessionStore: {
      getItem: (k) => store.get(k) ?? null,
      setItem: (k, v) => void store.set(k, v),
      removeItem: (k) => void store.delete(k),
    },
    connectSocket,
    fetch,
    keepReadsMs: 0,
  });
}
