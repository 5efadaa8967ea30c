import { createContext, useContext, useEffect, useState, type ReactNode } from 'react';
import { backendClient } from '../backend/backendClient';
import type { Session, User } from '../backend/authClient';
import { resetBranding } from '../branding/brandTheme';
import { forgetMasterPasswordVerified } from '../security/masterPassword';

export interface AuthContextValue {
  session: Session | null;
  user: User | null;
  /** The user's role in the current clinic (`clinic_role`), or null. */
  role: string | null;
  /** True until the first session read and its role read have finished. */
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

interface Access {
  role: string | null;
  suspended: boolean;
}

/** The role at the current clinic; without one, whether the account's access is suspended. */
async function loadAccess(): Promise<Access> {
  const { data, error } = await backendClient.rpc<unknown>('clinic_role');
  const role = !error && typeof data === 'string' && data ? data : null;
  if (role) return { role, suspended: false };
  const access = await backendClient.rpc<unknown>('clinic_access');
  if (access.error) console.error('Could not read your clinic access:', access.error.message);
  return { role: null, suspended: access.data === 'suspended' };
}

export function AuthProvider({ children }: { children: ReactNode }) {
  const [state, setState] = useState<AuthContextValue>(INITIAL);

  useEffect(() => {
    let active = true;
    // Each session change starts a new role read; only the newest may land.
    let roleRequest = 0;

    const refreshRole = (session: Session | null) => {
      roleRequest += 1;
      const request = roleRequest;
      if (!session) return Promise.resolve();
      return loadAccess().then((access) => {
        if (active && request === roleRequest) setState((current) => ({ ...current, ...access }));
      });
    };

    void backendClient.auth.getSession().then(async ({ data }) => {
      const session = data?.session ?? null;
      if (!active) return;
      setState((current) => ({ ...current, session, user: session?.user ?? null }));
      await refreshRole(session);
      // A session refused before this point was signed out: there was no page to keep.
      backendClient.auth.keepPageWhenEnded();
      if (active) setState((current) => ({ ...current, loading: false }));
    });

    const { data } = backendClient.auth.onAuthStateChange((event, session) => {
      if (!active) return;
      if (event === 'SESSION_ENDED') {
        setState((current) => ({ ...current, sessionEnded: true }));
        return;
      }
      setState((current) => {
        // The same user keeps their role while it is read again, so that no page is taken
        // away for a moment on a token refresh or a sign-in after an ended session.
        const sameUser = !!session && current.user?.id === session.user.id;
        // Someone else signing in over an ended session gets a fresh page load instead.
        if (current.sessionEnded && session && !sameUser) return current;
        return {
          ...current,
          session,
          user: session?.user ?? null,
          role: sameUser ? current.role : null,
          suspended: sameUser ? current.suspended : false,
          sessionEnded: false,
        };
      });
      if (event === 'SIGNED_OUT') {
        resetBranding();
        forgetMasterPasswordVerified();
      }
      void refreshRole(session);
    });

    return () => {
      active = false;
      data.subscription.unsubscribe();
    };
  }, []);

  return <AuthContext.Provider value={state}>{children}</AuthContext.Provider>;
}
