import { Ban } from 'lucide-react';
import { useSignOut } from '../layout/UserMenu';
import { PRIMARY_BUTTON } from './authForm';

/**
 * Shown in place of the application to a member whose access the clinic owner turned off:
 * they are signed in but reach nothing, and can only sign out.
 */
export function SuspendedNotice({ email }: { email: string }) {
  const signOut = useSignOut();
  return (
    <main className="flex min-h-screen items-center justify-center bg-gray-50 p-4 dark:bg-slate-950">
      <div
        role="alert"
        className="w-full max-w-md rounded-2xl border border-gray-200 bg-white p-8 text-center shadow-sm dark:border-slate-800 dark:bg-slate-900"
      >
        <div className="mx-auto flex h-12 w-12 items-center justify-center rounded-full bg-red-50 text-red-700 dark:bg-red-950 dark:text-red-300">
          <Ban aria-hidden="true" className="h-6 w-6" />
        </div>
        <h1 className="mt-4 text-lg font-semibold text-ink dark:text-white">
          Your access to the clinic is suspended
        </h1>
        <p className="mt-2 text-sm text-ink-muted dark:text-slate-300">
          The clinic owner has turned off access for {email}, so this account can sign in but not
          reach the clinic. Ask the owner to turn it back on if you should still have access.
        </p>
        <button type="button" onClick={signOut} className={`${PRIMARY_BUTTON} mt-6`}>
          Sign out
        </button>
      </div>
    </main>
  );
}
