import type { ReactNode } from 'react';

/** The red box a sign-up card shows its last failure in; nothing while there is none. */
export function ErrorBox({ error, children }: { error: string; children?: ReactNode }) {
  if (!error) return null;
  return (
    <div
      role="alert"
      className="rounded-lg border border-red-200 bg-red-50 px-3 py-2 text-sm text-red-700"
    >
      {error}
      {children}
    </div>
  );
}
