import type { ReactNode } from 'react';

const look =
  'rounded-xl border border-red-200 bg-red-50 text-sm text-red-800 dark:border-red-900 dark:bg-red-950 dark:text-red-200';
const button =
  'rounded-lg border border-red-300 bg-white px-3 py-1.5 text-sm font-medium text-red-800 hover:bg-red-100 dark:border-red-800 dark:bg-slate-900 dark:text-red-200 dark:hover:bg-red-900';

/**
 * Stands in place of what could not be read: says so and offers to read it again. A one-line
 * `message` sits beside Try again (for a bar above a list); `children` stand above it, centred.
 */
export function ReadFailed({
  children,
  message,
  onRetry,
  className,
}: {
  children?: ReactNode;
  message?: string;
  onRetry(): void;
  /**
   * Room around it, as the place it stands in needs. With `children` it replaces the default
   * padding; beside a `message` the padding is fixed and this only places the bar.
   */
  className?: string;
}) {
  if (message !== undefined)
    return (
      <div
        role="alert"
        className={`flex flex-wrap items-center gap-3 px-4 py-3 ${look} ${className ?? ''}`}
      >
        <p className="min-w-0 flex-1">{message}</p>
        {children}
        <button type="button" onClick={onRetry} className={button}>
          Try again
        </button>
      </div>
    );
  return (
    <div role="alert" className={`text-center ${look} ${className ?? 'p-4'}`}>
      {children}
      <button type="button" onClick={onRetry} className={`mt-2 ${button}`}>
        Try again
      </button>
    </div>
  );
}
