import { errorFromAnswer, isSuccess, send, type FetchLike, type HttpOutcome } from './http';
import type { BackendError, BackendResult } from './types';

export interface User {
  id: string;
  email: string;
  user_metadata: Record<string, unknown>;
  created_at?: string;
}

export interface Session {
  access_token: string;
  token_type: string;
  expires_in: number;
  /** Seconds since the epoch. */
  expires_at: number;
  refresh_token: string;
  user: User;
}

export type AuthEvent =
  | 'INITIAL_SESSION'
  | 'SIGNED_IN'
  | 'SIGNED_OUT'
  | 'TOKEN_REFRESHED'
  | 'USER_UPDATED'
  | 'PASSWORD_RECOVERY'
  /** The server no longer honours the session; it is kept in memory until a sign-in. */
  | 'SESSION_ENDED';

export type AuthListener = (event: AuthEvent, session: Session | null) => void;

export interface SessionStore {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

/** The page address as the auth client needs it; tests pass their own. */
export interface PageAddress {
  hash(): string;
  clearHash(): void;
}

export interface AuthClientOptions {
  baseUrl: string;
  anonKey: string;
  fetch: FetchLike;
  store: SessionStore;
  page: PageAddress | null;
  now?: () => number;
}

export const SESSION_STORAGE_KEY = 'veltrano-auth-session';
export const SESSION_ENDED_MESSAGE = 'This session has ended. Sign in again.';
/** Refresh this long before the access token runs out. */
const REFRESH_MARGIN_MS = 60_000;
const RETRY_AFTER_NETWORK_FAILURE_MS = 15_000;

/**
 * Password sign-in and the session: kept in the given store, refreshed before it runs
 * out, taken up from the page address of a reset link, and announced to listeners.
 */
export class AuthClient {
  private session: Session | null = null;
  private recovery = false;
  private linkRefused = false;
  private readonly listeners = new Set<AuthListener>();
  private refreshTimer: ReturnType<typeof setTimeout> | null = null;
  private refreshing: Promise<BackendResult<Session>> | null = null;
  private userRead: { token: string; answer: Promise<BackendResult<{ user: User }>> } | null = null;
  /** Set while the session has ended: settled by the next sign-in (true for the same user). */
  private ended: { promise: Promise<boolean>; settle(resumed: boolean): void } | null = null;
  /** Set once the app has drawn a page for the session: until then an ended one is signed out. */
  private pageKept = false;
  private readonly ready: Promise<void>;
  private readonly now: () => number;

  constructor(private readonly options: AuthClientOptions) {
    this.now = options.now ?? Date.now;
    this.ready = this.initialize();
  }

  async getSession(): Promise<BackendResult<{ session: Session | null }>> {
    await this.ready;
    if (this.session && !this.ended && this.isDue(this.session)) await this.refreshSession();
    return { data: { session: this.session }, error: null };
  }

  /** The access token for a call, refreshed first when due; null while signed out. */
  async accessToken(): Promise<string | null> {
    const { data } = await this.getSession();
    return data?.session?.access_token ?? null;
  }

  /** The signed-in user as the server knows them: read once per token, the session's own. */
  async getUser(): Promise<BackendResult<{ user: User }>> {
    const token = await this.accessToken();
    if (!token) return { data: null, error: { message: 'Not signed in.' } };
    let read = this.userRead;
    if (read?.token !== token) {
      const started = { token, answer: this.readUser(token) };
      this.userRead = read = started;
      void started.answer.then(({ error }) => {
        if (error && this.userRead === started) this.userRead = null;
      });
    }
    return read.answer;
  }

  private async readUser(token: string): Promise<BackendResult<{ user: User }>> {
    const outcome = await this.call('GET', '/user', undefined, token);
    const user = outcome.error ? null : parseUser(outcome.answer.body);
    if (outcome.error || !isSuccess(outcome.answer) || !user) {
      return { data: null, error: failure(outcome) };
    }
    return { data: { user }, error: null };
  }

  /** Listens to session changes; the listener first hears the current session. */
  onAuthStateChange(listener: AuthListener): { data: { subscription: { unsubscribe(): void } } } {
    this.listeners.add(listener);
    void this.ready.then(() => {
      if (this.listeners.has(listener)) listener('INITIAL_SESSION', this.session);
    });
    return { data: { subscription: { unsubscribe: () => this.listeners.delete(listener) } } };
  }

  async signInWithPassword(credentials: {
    email: string;
    password: string;
  }): Promise<BackendResult<{ session: Session; user: User }>> {
    await this.ready;
    const outcome = await this.call('POST', '/token?grant_type=password', credentials);
    const session = outcome.error ? null : parseSession(outcome.answer.body, this.now());
    if (outcome.error || !isSuccess(outcome.answer) || !session) {
      return { data: null, error: failure(outcome) };
    }
    this.recovery = false;
    const ended = this.ended;
    this.ended = null;
    ended?.settle(this.session?.user.id === session.user.id);
    this.adopt(session, 'SIGNED_IN');
    return { data: { session, user: session.user }, error: null };
  }

  async signUp(request: {
    email: string;
    password: string;
    options?: { data?: Record<string, unknown> };
  }): Promise<BackendResult<{ session: Session | null; user: User | null }>> {
    await this.ready;
    const outcome = await this.call('POST', '/signup', {
      email: request.email,
      password: request.password,
      data: request.options?.data ?? {},
    });
    if (outcome.error || !isSuccess(outcome.answer)) return { data: null, error: failure(outcome) };
    const body = (outcome.answer.body ?? {}) as Record<string, unknown>;
    const session = parseSession(body.session, this.now());
    const user = parseUser(body.user) ?? session?.user ?? null;
    if (session) this.adopt(session, 'SIGNED_IN');
    return { data: { session, user }, error: null };
  }

  /** Ends the sign-in here and on the server; the local session goes even if the call fails. */
  async signOut(): Promise<{ error: BackendError | null }> {
    await this.ready;
    // An ended session has nothing left to end on the server.
    const token = this.ended ? undefined : this.session?.access_token;
    let error: BackendError | null = null;
    if (token) {
      const outcome = await this.call('POST', '/logout', {}, token);
      if (outcome.error || !isSuccess(outcome.answer)) error = failure(outcome);
    }
    this.drop();
    return { error };
  }

  async resetPasswordForEmail(
    email: string,
    options: { redirectTo: string },
  ): Promise<BackendResult<Record<string, never>>> {
    const outcome = await this.call('POST', '/recover', { email, redirect_to: options.redirectTo });
    if (outcome.error || !isSuccess(outcome.answer)) return { data: null, error: failure(outcome) };
    return { data: {}, error: null };
  }

  async updateUser(changes: { password: string }): Promise<BackendResult<{ user: User }>> {
    const token = await this.accessToken();
    if (!token || !this.session) return { data: null, error: { message: 'Not signed in.' } };
    const outcome = await this.call('PUT', '/user', changes, token);
    const user = outcome.error ? null : parseUser(outcome.answer.body);
    if (outcome.error || !isSuccess(outcome.answer) || !user) {
      return { data: null, error: failure(outcome) };
    }
    this.recovery = false;
    this.adopt({ ...this.session, user }, 'USER_UPDATED');
    return { data: { user }, error: null };
  }

  /** True while the session came from a password-reset link and no new password was set. */
  async isRecoverySession(): Promise<boolean> {
    await this.ready;
    return this.recovery && this.session !== null;
  }

  /** True when the page was opened from a sign-in link that the backend refused. */
  async cameFromRefusedLink(): Promise<boolean> {
    await this.ready;
    return this.linkRefused;
  }

  /** True from the server's word that the session has ended until the next sign-in. */
  isSessionEnded(): boolean {
    return this.ended !== null;
  }

  /** From now on an ended session keeps the page (see `endSession`). */
  keepPageWhenEnded(): void {
    this.pageKept = true;
  }

  /**
   * Takes the server's word that this session has ended: stops refreshing it, forgets it in
   * the store and tells the listeners, but keeps it in memory so that the page stays as it is
   * until the user signs in again. Before the app has drawn a page it is simply signed out.
   */
  endSession(): void {
    if (this.ended || !this.session) return;
    if (!this.pageKept) {
      this.drop();
      return;
    }
    let settle: (resumed: boolean) => void = () => {};
    const promise = new Promise<boolean>((resolve) => {
      settle = resolve;
    });
    this.ended = { promise, settle };
    this.clearRefreshTimer();
    this.options.store.removeItem(SESSION_STORAGE_KEY);
    this.emit('SESSION_ENDED');
  }

  /** Settles once the ended session is over: true when the same user signed in again. */
  whenResumed(): Promise<boolean> {
    return this.ended?.promise ?? Promise.resolve(this.session !== null);
  }

  /** Trades the refresh token for a new session; one exchange at a time. */
  refreshSession(): Promise<BackendResult<Session>> {
    if (!this.refreshing) {
      this.refreshing = this.exchangeRefreshToken().finally(() => {
        this.refreshing = null;
      });
    }
    return this.refreshing;
  }

  private async exchangeRefreshToken(): Promise<BackendResult<Session>> {
    const current = this.session;
    if (!current) return { data: null, error: { message: 'Not signed in.' } };
    if (this.ended) return { data: null, error: { message: SESSION_ENDED_MESSAGE, status: 401 } };
    const outcome = await this.call('POST', '/token?grant_type=refresh_token', {
      refresh_token: current.refresh_token,
    });
    if (outcome.error) {
      // Unreachable for now: keep the session and try again shortly.
      this.scheduleRefresh(RETRY_AFTER_NETWORK_FAILURE_MS);
      return { data: null, error: outcome.error };
    }
    // Busy, or too many refreshes from this network: the sign-in still holds.
    if (outcome.answer.status >= 500 || outcome.answer.status === 429) {
      this.scheduleRefresh(RETRY_AFTER_NETWORK_FAILURE_MS);
      return { data: null, error: failure(outcome) };
    }
    const session = parseSession(outcome.answer.body, this.now());
    if (!isSuccess(outcome.answer) || !session) {
      // The server no longer honours this sign-in.
      this.endSession();
      return { data: null, error: failure(outcome) };
    }
    this.adopt(session, 'TOKEN_REFRESHED');
    return { data: session, error: null };
  }

  private async initialize(): Promise<void> {
    this.session = this.readStored();
    const fromLink = await this.takeSessionFromAddress();
    if (fromLink) {
      this.session = fromLink.session;
      this.recovery = fromLink.recovery;
      this.save(fromLink.session);
    }
    if (this.session) this.scheduleRefresh(this.delayUntilDue(this.session));
  }

  private async takeSessionFromAddress(): Promise<{ session: Session; recovery: boolean } | null> {
    const page = this.options.page;
    if (!page) return null;
    const hash = page.hash().replace(/^#/, '');
    if (!hash) return null;
    const params = new URLSearchParams(hash);
    const accessToken = params.get('access_token');
    const refreshToken = params.get('refresh_token');
    if (!accessToken || !refreshToken) {
      if (params.has('error') || params.has('error_description')) {
        this.linkRefused = true;
        page.clearHash();
      }
      return null;
    }
    page.clearHash();
    const outcome = await this.call('GET', '/user', undefined, accessToken);
    const user = outcome.error ? null : parseUser(outcome.answer.body);
    if (outcome.error || !isSuccess(outcome.answer) || !user) {
      console.error('The sign-in link could not be used:', failure(outcome).message);
      return null;
    }
    const session = parseSession(
      {
        access_token: accessToken,
        refresh_token: refreshToken,
        token_type: params.get('token_type') ?? 'bearer',
        expires_in: Number(params.get('expires_in')),
        expires_at: Number(params.get('expires_at')),
        user,
      },
      this.now(),
    );
    return session ? { session, recovery: params.get('type') === 'recovery' } : null;
  }

  private adopt(session: Session, event: AuthEvent): void {
    this.session = session;
    this.save(session);
    this.scheduleRefresh(this.delayUntilDue(session));
    this.emit(event);
  }

  private drop(): void {
    const ended = this.ended;
    this.ended = null;
    this.pageKept = false;
    ended?.settle(false);
    this.session = null;
    this.recovery = false;
    this.clearRefreshTimer();
    this.options.store.removeItem(SESSION_STORAGE_KEY);
    this.emit('SIGNED_OUT');
  }

  private emit(event: AuthEvent): void {
    // A changed session or user is read afresh.
    this.userRead = null;
    for (const listener of [...this.listeners]) listener(event, this.session);
  }

  private readStored(): Session | null {
    const text = this.options.store.getItem(SESSION_STORAGE_KEY);
    if (!text) return null;
    try {
      return parseSession(JSON.parse(text), this.now());
    } catch {
      return null;
    }
  }

  private save(session: Session): void {
    this.options.store.setItem(SESSION_STORAGE_KEY, JSON.stringify(session));
  }

  private isDue(session: Session): boolean {
    return this.delayUntilDue(session) <= 0;
  }

  private delayUntilDue(session: Session): number {
    return session.expires_at * 1000 - REFRESH_MARGIN_MS - this.now();
  }

  private scheduleRefresh(delayMs: number): void {
    this.clearRefreshTimer();
    this.refreshTimer = setTimeout(
      () => {
        this.refreshTimer = null;
        void this.refreshSession();
      },
      Math.max(0, delayMs),
    );
  }

  private clearRefreshTimer(): void {
    if (this.refreshTimer !== null) clearTimeout(this.refreshTimer);
    this.refreshTimer = null;
  }

  private call(
    method: 'GET' | 'POST' | 'PUT',
    path: string,
    json: unknown,
    bearer?: string,
  ): Promise<HttpOutcome> {
    const headers: Record<string, string> = { apikey: this.options.anonKey };
    if (bearer) headers.Authorization = `Bearer ${bearer}`;
    return send(this.options.fetch, {
      method,
      url: `${this.options.baseUrl}/auth/v1${path}`,
      headers,
      json,
    });
  }
}

function failure(outcome: HttpOutcome): BackendError {
  if (outcome.error) return outcome.error;
  if (!isSuccess(outcome.answer)) return errorFromAnswer(outcome.answer);
  return { message: 'The server answered something unexpected.', status: outcome.answer.status };
}

function parseUser(value: unknown): User | null {
  if (!value || typeof value !== 'object') return null;
  const fields = value as Record<string, unknown>;
  if (typeof fields.id !== 'string' || !fields.id) return null;
  const metadata = fields.user_metadata;
  return {
    id: fields.id,
    email: typeof fields.email === 'string' ? fields.email : '',
    user_metadata:
      metadata && typeof metadata === 'object' ? (metadata as Record<string, unknown>) : {},
    created_at: typeof fields.created_at === 'string' ? fields.created_at : undefined,
  };
}

/** Checks a session that came from the server, the store or a link. */
export function parseSession(value: unknown, nowMs: number): Session | null {
  if (!value || typeof value !== 'object') return null;
  const fields = value as Record<string, unknown>;
  const user = parseUser(fields.user);
  if (typeof fields.access_token !== 'string' || !fields.access_token) return null;
  if (typeof fields.refresh_token !== 'string' || !fields.refresh_token) return null;
  if (!user) return null;
  const expiresIn = Number(fields.expires_in);
  let expiresAt = Number(fields.expires_at);
  if (!Number.isFinite(expiresAt) || expiresAt <= 0) {
    if (!Number.isFinite(expiresIn) || expiresIn <= 0) return null;
    expiresAt = Math.floor(nowMs / 1000) + expiresIn;
  }
  return {
    access_token: fields.access_token,
    refresh_token: fields.refresh_token,
    token_type: typeof fields.token_type === 'string' ? fields.token_type : 'bearer',
    expires_in: Number.isFinite(expiresIn) ? expiresIn : 0,
    expires_at: expiresAt,
    user,
  };
}
