import { describe, expect, it, vi } from 'vitest';
import { AuthClient, SESSION_STORAGE_KEY, type AuthEvent, type SessionStore } from './authClient';
import { jsonResponse } from './testContext';

const NOW = 1_700_000_000_000;
const user = { id: 'u1', email: 'a@clinic.test', user_metadata: { first_name: 'A' } };

function session(overrides: Record<string, unknown> = {}) {
  return {
    access_token: 'access-1',
    refresh_token: 'refresh-1',
    token_type: 'bearer',
    expires_in: 3600,
    expires_at: NOW / 1000 + 3600,
    user,
    ...overrides,
  };
}

function memoryStore(
  initial: Record<string, string> = {},
): SessionStore & { data: Record<string, string> } {
  const data = { ...initial };
  return {
    data,
    getItem: (k) => data[k] ?? null,
    setItem: (k, v) => {
      data[k] = v;
    },
    removeItem: (k) => {
      delete data[k];
    },
  };
}

function makeClient(options: { answers?: Response[]; store?: SessionStore; hash?: string }) {
  const calls: { url: string; init: RequestInit }[] = [];
  const answers = [...(options.answers ?? [])];
  let hash = options.hash ?? '';
  const client = new AuthClient({
    baseUrl: 'http://backend.test',
    anonKey: 'anon',
    store: options.store ?? memoryStore(),
    now: () => NOW,
    page: { hash: () => hash, clearHash: () => (hash = '') },
    fetch: async (url, init) => {
      calls.push({ url, init });
      return answers.shift() ?? jsonResponse({ message: 'unexpected call' }, 500);
    },
  });
  const events: [AuthEvent, string | null][] = [];
  client.onAuthStateChange((event, s) => events.push([event, s?.access_token ?? null]));
  return { client, calls, events, hash: () => hash };
}

describe('AuthClient', () => {
  it('signs in, keeps the session in the store and announces it', async () => {
    const store = memoryStore();
    const { client, calls, events } = makeClient({ store, answers: [jsonResponse(session())] });
    const { data, error } = await client.signInWithPassword({
      email: 'a@clinic.test',
      password: 'pw',
    });
    expect(error).toBeNull();
    expect(data?.user.id).toBe('u1');
    expect(calls[0].url).toBe('http://backend.test/auth/v1/token?grant_type=password');
    expect(JSON.parse(store.data[SESSION_STORAGE_KEY]).access_token).toBe('access-1');
    expect(events).toEqual([
      ['INITIAL_SESSION', null],
      ['SIGNED_IN', 'access-1'],
    ]);
  });

  it('answers a refused sign-in as an error and stores nothing', async () => {
    const store = memoryStore();
    const { client } = makeClient({
      store,
      answers: [
        jsonResponse({ code: 'invalid_credentials', message: 'Invalid login credentials' }, 400),
      ],
    });
    const { data, error } = await client.signInWithPassword({ email: 'a', password: 'b' });
    expect(data).toBeNull();
    expect(error).toMatchObject({ message: 'Invalid login credentials', status: 400 });
    expect(store.data).toEqual({});
  });

  it('takes up a session from a reset link and clears the address', async () => {
    const hash =
      '#access_token=link-access&refresh_token=link-refresh&expires_in=3600&expires_at=' +
      `${NOW / 1000 + 3600}&token_type=bearer&type=recovery`;
    const store = memoryStore();
    const {
      client,
      calls,
      events,
      hash: after,
    } = makeClient({ store, hash, answers: [jsonResponse(user)] });
    const { data } = await client.getSession();
    expect(data?.session?.access_token).toBe('link-access');
    expect(calls[0].init.headers).toMatchObject({ Authorization: 'Bearer link-access' });
    expect(after()).toBe('');
    expect(await client.isRecoverySession()).toBe(true);
    expect(JSON.parse(store.data[SESSION_STORAGE_KEY]).refresh_token).toBe('link-refresh');
    await Promise.resolve();
    expect(events).toEqual([['INITIAL_SESSION', 'link-access']]);
  });

  it('remembers a refused reset link and clears the address', async () => {
    const hash = '#error=access_denied&error_code=otp_expired&error_description=Email+link';
    const { client, hash: after } = makeClient({ store: memoryStore(), hash, answers: [] });
    expect(await client.cameFromRefusedLink()).toBe(true);
    expect(after()).toBe('');
    const { data } = await client.getSession();
    expect(data?.session).toBeNull();
  });

  it('refreshes a stored session that is due before handing out its token', async () => {
    const store = memoryStore({
      [SESSION_STORAGE_KEY]: JSON.stringify(session({ expires_at: NOW / 1000 + 30 })),
    });
    const { client, calls, events } = makeClient({
      store,
      answers: [jsonResponse(session({ access_token: 'access-2', refresh_token: 'refresh-2' }))],
    });
    expect(await client.accessToken()).toBe('access-2');
    expect(calls).toHaveLength(1);
    expect(JSON.parse(String(calls[0].init.body))).toEqual({ refresh_token: 'refresh-1' });
    expect(events).toContainEqual(['TOKEN_REFRESHED', 'access-2']);
  });

  // A refused refresh ends the session but keeps it in memory once a page is drawn, so that the
  // page stays until the user signs in again; only the store forgets it. Before, it signs out.
  const refused = () => jsonResponse({ message: 'Invalid Refresh Token' }, 400);
  it.each([
    ['a refused refresh token over a page ends the session', refused(), true, 'access-1', true],
    ['a refused refresh token at start-up signs out', refused(), false, null, false],
    [
      'a server failure keeps the session',
      jsonResponse({ message: 'boom' }, 500),
      true,
      'access-1',
      false,
    ],
    [
      'a refresh past the address limit keeps the session',
      jsonResponse({ message: 'Too many session refreshes from this network.' }, 429),
      true,
      'access-1',
      false,
    ],
  ])('%s', async (_name, answer, pageDrawn, token, ended) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const store = memoryStore({
      [SESSION_STORAGE_KEY]: JSON.stringify(session({ expires_at: NOW / 1000 + 30 })),
    });
    const { client, events } = makeClient({ store, answers: [answer] });
    if (pageDrawn) client.keepPageWhenEnded();
    expect(await client.accessToken()).toBe(token);
    expect(client.isSessionEnded()).toBe(ended);
    expect(store.data[SESSION_STORAGE_KEY] === undefined).toBe(token === null || ended);
    expect(events.some(([event]) => event === 'SESSION_ENDED')).toBe(ended);
  });

  it('after an ended session, resumes for the same user and not for another', async () => {
    const store = memoryStore({ [SESSION_STORAGE_KEY]: JSON.stringify(session()) });
    const other = { ...user, id: 'u2' };
    const { client } = makeClient({
      store,
      answers: [
        jsonResponse(session({ access_token: 'access-2' })),
        jsonResponse(session({ access_token: 'access-3', user: other })),
      ],
    });
    await client.getSession();
    client.keepPageWhenEnded();
    client.endSession();
    const first = client.whenResumed();
    await client.signInWithPassword({ email: user.email, password: 'pw' });
    expect(await first).toBe(true);
    expect(await client.accessToken()).toBe('access-2');
    client.endSession();
    const second = client.whenResumed();
    await client.signInWithPassword({ email: 'b@clinic.test', password: 'pw' });
    expect(await second).toBe(false);
  });

  it('signs out locally even when the server cannot be reached', async () => {
    const store = memoryStore({ [SESSION_STORAGE_KEY]: JSON.stringify(session()) });
    const { client, events } = makeClient({ store });
    const { error } = await client.signOut();
    expect(error).not.toBeNull();
    expect(store.data[SESSION_STORAGE_KEY]).toBeUndefined();
    expect(events.at(-1)).toEqual(['SIGNED_OUT', null]);
  });

  it('ignores a stored session that is not one', async () => {
    const store = memoryStore({ [SESSION_STORAGE_KEY]: '{"access_token": 5}' });
    const { client } = makeClient({ store });
    expect((await client.getSession()).data?.session).toBeNull();
  });
});
