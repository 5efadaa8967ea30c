import { useEffect, useSyncExternalStore } from 'react';
import { backendClient } from '../backend/backendClient';
import type { BackendError } from '../backend/types';
import { applyClinicBrand } from '../branding/clinicBrand';
import { readAccessFacts, readSessionFacts, type SessionFacts } from './sessionRead';

/** The session's facts as this page load holds them. */
export interface SessionState {
  /** The signed-in user; null when signed out. */
  userId: string | null;
  facts: SessionFacts | null;
  /** Why the last read failed; facts stay null until a read succeeds. */
  error: BackendError | null;
  reading: boolean;
}

/**
 * One read of the session per page load, shared by every hook and page that needs it. A
 * branch switch reloads the page, so the scope never changes under it; a new token reads the
 * role and rights again, and a sign-out forgets everything.
 */
let state: SessionState | null = null;
let pending: { userId: string; read: Promise<SessionState> } | null = null;
let generation = 0;
const listeners = new Set<() => void>();

function publish(next: SessionState | null): void {
  state = next;
  for (const listener of [...listeners]) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** The session of `userId`: read at the first call of the page load, shared after. */
export function loadSession(userId: string): Promise<SessionState> {
  if (pending?.userId === userId) return pending.read;
  return startRead(userId);
}

function startRead(userId: string): Promise<SessionState> {
  const run = ++generation;
  publish({ userId, facts: null, error: null, reading: true });
  const read = readSessionFacts(backendClient, userId).then(({ data, error }) => {
    const settled: SessionState = { userId, facts: data, error, reading: false };
    if (error) console.error('Could not read your account and clinic:', error.message);
    if (run === generation) {
      // The brand is on before anything is drawn with these facts.
      if (data?.settings) applyClinicBrand(data.settings);
      publish(settled);
    }
    return settled;
  });
  pending = { userId, read };
  return read;
}

/** The session of whoever is signed in on this page; null facts when no one is. */
export async function currentSession(): Promise<SessionState> {
  const { data } = await backendClient.auth.getSession();
  const userId = data?.session?.user.id ?? null;
  if (userId) return loadSession(userId);
  if (state?.userId !== null) publish({ userId: null, facts: null, error: null, reading: false });
  return state!;
}

/** After a failed read: reads the session again. */
export function retrySession(): void {
  if (state?.userId && !state.reading) void startRead(state.userId);
}

/**
 * With a new token the role and rights are read again, as a suspension or narrowed rights
 * may be why the last one ended; those in hand stay until the new ones land.
 */
export function refreshAccess(userId: string): void {
  if (state?.userId !== userId || !state.facts) {
    // Nothing in hand yet: the whole session is read, or read again after a failure.
    if (state?.userId === userId && state.reading) return;
    void startRead(userId);
    return;
  }
  const run = generation;
  void readAccessFacts(backendClient, userId).then(({ data, error }) => {
    if (error) console.error('Could not read your access again:', error.message);
    if (!data || run !== generation || !state?.facts) return;
    publish({ ...state, facts: { ...state.facts, ...data } });
  });
}

/** Signed out: nothing of the session is kept for whoever signs in next. */
export function forgetSession(): void {
  generation += 1;
  pending = null;
  publish({ userId: null, facts: null, error: null, reading: false });
}

export interface SessionView extends SessionState {
  /** True until the session of the signed-in user is known, or its read has failed. */
  loading: boolean;
  retry(): void;
}

/** The session as this page load holds it, without asking for it. */
export function useSessionState(): SessionView {
  const current = useSyncExternalStore(subscribe, () => state);
  return {
    userId: current?.userId ?? null,
    facts: current?.facts ?? null,
    error: current?.error ?? null,
    reading: current?.reading ?? true,
    loading: current === null || current.reading,
    retry: retrySession,
  };
}

/** The session as a hook: every hook that needs it shares the one read of the page load. */
export function useSession(): SessionView {
  useEffect(() => {
    void currentSession();
  }, []);
  return useSessionState();
}
