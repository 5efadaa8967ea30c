import { AuthClient, type PageAddress, type SessionStore } from './authClient';
import { holdWhileEnded } from './endedSession';
import { invokeFunction, type InvokeOptions } from './functions';
import type { FetchLike } from './http';
import { RealtimeClient, type RealtimeChannel, type WebSocketFactory } from './realtimeClient';
import type { RequestContext } from './requestContext';
import { callProcedure, type ProcedureOptions } from './rpc';
import type { BackendSettings } from './settings';
import { shareReads } from './sharedReads';
import { BucketClient } from './storage';
import { TableQuery } from './tableQuery';
import type { BackendResult, Row } from './types';

export interface BackendClientOptions {
  settings: BackendSettings;
  sessionStore: SessionStore;
  fetch?: FetchLike;
  connectSocket?: WebSocketFactory;
  page?: PageAddress | null;
  /** How long an answered read serves identical ones; tests of scripted servers say 0. */
  keepReadsMs?: number;
}

export interface BackendClient {
  from<R = Row>(table: string): TableQuery<R>;
  rpc<T = unknown>(
    name: string,
    args?: Record<string, unknown>,
    options?: ProcedureOptions,
  ): Promise<BackendResult<T>>;
  functions: {
    invoke<T = unknown>(name: string, options?: InvokeOptions): Promise<BackendResult<T>>;
  };
  storage: { from(bucket: string): BucketClient };
  channel(topic: string): RealtimeChannel;
  removeChannel(channel: RealtimeChannel): void;
  auth: AuthClient;
  /** The backend address the client was made with. */
  url: string;
}

/** How long an answered read still serves an identical one: the length of a screen's opening. */
const SHARED_READ_MS = 1500;

/** The procedures every page calls as it opens that only read: they end no sharing of reads. */
const READ_PROCEDURES = new Set(['clinic_role', 'clinic_access']);

function procedureName(url: string): string {
  const match = /\/rest\/v1\/rpc\/([a-z_][a-z0-9_]*)(?:\?|$)/.exec(url);
  return match ? match[1] : '';
}

export function createBackendClient(options: BackendClientOptions): BackendClient {
  const { settings } = options;
  // The parts of a page that open together ask for the same rows: one read serves them.
  const reads = shareReads(options.fetch ?? ((input, init) => fetch(input, init)), {
    keepMs: options.keepReadsMs ?? SHARED_READ_MS,
    onlyReads: (url) => READ_PROCEDURES.has(procedureName(url)),
  });
  // A press or a key may be the user asking afresh (Refresh, Try again): no answer kept from
  // before it serves the reads that follow.
  if (typeof window !== 'undefined') {
    for (const type of ['pointerdown', 'keydown'] as const) {
      window.addEventListener(type, reads.forget, { capture: true, passive: true });
    }
  }
  const fetchImpl: FetchLike = reads.fetch;
  const auth = new AuthClient({
    baseUrl: settings.url,
    anonKey: settings.anonKey,
    fetch: fetchImpl,
    store: options.sessionStore,
    page: options.page ?? null,
  });
  const context: RequestContext = {
    baseUrl: settings.url,
    anonKey: settings.anonKey,
    fetch: holdWhileEnded(fetchImpl, auth),
    accessToken: () => auth.accessToken(),
  };
  const socketUrl = `${settings.url.replace(/^http/, 'ws')}/realtime/v1/websocket?apikey=${encodeURIComponent(settings.anonKey)}`;
  const realtime = new RealtimeClient({
    url: socketUrl,
    connect: options.connectSocket ?? ((url) => new WebSocket(url)),
    accessToken: () => auth.accessToken(),
    onSessionEnded: () => auth.endSession(),
    onChange: () => reads.forget(),
  });
  auth.onAuthStateChange((event, session) => {
    if (event === 'SESSION_ENDED') realtime.pause();
    if (event === 'SIGNED_IN') realtime.resume();
    if (event === 'TOKEN_REFRESHED' || event === 'SIGNED_IN') {
      realtime.updateAccessToken(session?.access_token ?? null);
    }
  });

  return {
    from: <R = Row>(table: string) => new TableQuery<R>(context, table),
    rpc: <T = unknown>(name: string, args?: Record<string, unknown>, options?: ProcedureOptions) =>
      callProcedure<T>(context, name, args, options),
    functions: {
      invoke: <T = unknown>(name: string, invokeOptions?: InvokeOptions) =>
        invokeFunction<T>(context, name, invokeOptions),
    },
    storage: { from: (bucket: string) => new BucketClient(context, bucket) },
    channel: (topic: string) => realtime.channel(topic),
    removeChannel: (channel: RealtimeChannel) => realtime.removeChannel(channel),
    auth,
    url: settings.url,
  };
}
