import { ReadFailed } from '../ui/ReadFailed';

/** A part of the frame whose read failed: what it reads, why it failed, how to read again. */
export interface FailedShellRead {
  what: string;
  message: string | null;
  retry(): void;
}

/**
 * Says, above the page, the frame's reads that failed (the bell's bookings, today's clock):
 * their menus are closed, so the page is where the failure is seen. One Try again reads
 * each of them again.
 */
export function ShellReadsFailed({ reads }: { reads: readonly FailedShellRead[] }) {
  const failed = reads.filter((read) => read.message !== null);
  if (failed.length === 0) return null;
  return (
    <ReadFailed className="mb-4 p-3" onRetry={() => failed.forEach((read) => read.retry())}>
      {failed.map((read) => (
        <p key={read.what}>
          Could not load {read.what}: {read.message}
        </p>
      ))}
    </ReadFailed>
  );
}
