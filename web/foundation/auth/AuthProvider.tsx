import { createContext, useContext, useEffect, useRef, useState, type ReactNode } from 'react';
import { backendClient } from '../backend/backendClient';
import type { Session, User } from '../backend/authClient';
import { resetBranding } from '../branding/brandTheme';
import { forgetMasterPasswordVerified } from '../security/masterPassword';
import { forgetSession, loadSession, refreshAccess, useSessionState } from './session';

export interface AuthContextValue {
  session: Session | null;
  user: User | null;
  /** The user's role in the current clinic (`clinic_role`), or null. */
  role: string | null;
  /** True until the stored session was taken up and the session's one read has settled. */
  loading: boolean;
  /**
   * True when the signed-in account belongs to a clinic whose owner has suspended its access:
   * it may sign in but reaches nothing, and is told so rather than refused page by page.
   */
  suspended: boolean;
  /**
   * True once the server said the session has ended, until the user signs in again: the page
   * stays drawn (and its calls wait) under the sign-in prompt.
   */
  sessionEnded: boolean;
}

const INITIAL: AuthContextValue = {
  session: null,
  user: null,
  role: null,
  loading: true,
  suspended: false,
  sessionEnded: false,
};

const AuthContext = createContext<AuthContextValue>(INITIAL);

export function useAuth(): AuthContextValue {
  return useContext(AuthContext);
}

interface SignIn {
  session: Session | null;
  user: User | null;
  /** True until the stored session was taken up and, with one, the session read settled. */
  starting: boolean;
  sessionEnded: boolean;
}

/**
 * The sign-in and the session read for it. `readsSession` false is for the login page: it
 * only signs in, and the page load that follows reads the session.
 */
export function AuthProvider({
  children,
  readsSession = true,
}: {
  children: ReactNode;
  readsSession?: boolean;
}) {
  const [signIn, setSignIn] = useState<SignIn>({
    session: null,
    user: null,
    starting: true,
    sessionEnded: false,
  });
  const read = useSessionState();
  // The listener below sees the latest sign-in, not the one it was made with.
  const latest = useRef(signIn);
  latest.current = signIn;

  useEffect(() => {
    let active = true;

    void backendClient.auth.getSession().then(async ({ data }) => {
      const session = data?.session ?? null;
      if (!active) return;
      setSignIn((current) => ({ ...current, session, user: session?.user ?? null }));
      if (session && readsSession) await loadSession(session.user.id);
      // A session refused before this point was signed out: there was no page to keep.
      backendClient.auth.keepPageWhenEnded();
      if (active) setSignIn((current) => ({ ...current, starting: false }));
    });

    const { data } = backendClient.auth.onAuthStateChange((event, session) => {
      if (!active) return;
      if (event === 'SESSION_ENDED') {
        setSignIn((current) => ({ ...current, sessionEnded: true }));
        return;
      }
      // The stored session was taken up above; this is the same one.
      if (event === 'INITIAL_SESSION') return;
      const current = latest.current;
      const sameUser = !!session && current.user?.id === session.user.id;
      // Someone else signing in over an ended session gets a fresh page load instead.
      if (current.sessionEnded && session && !sameUser) return;
      setSignIn((shown) => ({
        ...shown,
        session,
        user: session?.user ?? null,
        sessionEnded: false,
      }));
      if (event === 'SIGNED_OUT' || !session) {
        forgetSession();
        resetBranding();
        forgetMasterPasswordVerified();
        return;
      }
      // The same user keeps their role while it is read again, so that no page is taken
      // away for a moment on a token refresh or a sign-in after an ended session.
      if (readsSession) refreshAccess(session.user.id);
    });

    return () => {
      active = false;
      data.subscription.unsubscribe();
    };
  }, [readsSession]);

  const { user } = signIn;
  const facts = user && read.userId === user.id ? read.facts : null;
  const value: AuthContextValue = {
    session: signIn.session,
    user,
    role: facts?.role ?? null,
    loading: signIn.starting || (user !== null && read.userId === user.id && read.reading),
    suspended: facts?.suspended ?? false,
    sessionEnded: signIn.sessionEnded,
  };
  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}
