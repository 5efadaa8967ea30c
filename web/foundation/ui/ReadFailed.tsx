import type { ReactNode } from 'react';

/** Stands in place of what could not be read: says so and offers to read it again. */
export function ReadFailed({
  children,
  onRetry,
  className = 'p-4',
}: {
  children: ReactNode;
  onRetry(): void;
  /** Room around it, as the place it stands in needs. */
  className?: string;
}) {
  return (
    <div
      role="alert"
      className={`rounded-xl border border-red-200 bg-red-50 text-center text-sm text-red-800 dark:border-red-900 dark:bg-red-950 dark:text-red-200 ${className}`}
    >
      {children}
      <button
        type="button"
        onClick={onRetry}
        className="mt-2 rounded-lg border border-red-300 bg-white px-3 py-1.5 text-sm font-medium text-red-800 hover:bg-red-100 dark:border-red-800 dark:bg-slate-900 dark:text-red-200 dark:hover:bg-red-900"
      >
        Try again
      </button>
    </div>
  );
}
