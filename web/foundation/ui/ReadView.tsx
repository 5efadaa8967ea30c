import type { ReactNode } from 'react';
import type { Read } from '../backend/useRead';
import { ReadFailed } from './ReadFailed';
import { SectionLoader } from './Spinner';

/**
 * Draws a read: a spinner while it comes, the failed-read notice with Try again when it
 * failed, and `children` only from its data, so an empty state is drawn only from data.
 */
export function ReadView<T>({
  read,
  what,
  loading,
  className,
  children,
}: {
  read: Read<T>;
  /** What the read fetches, for the notice ("the staff list"). */
  what: string;
  /** Drawn while the read comes; a spinner unless given. */
  loading?: ReactNode;
  className?: string;
  children(data: T): ReactNode;
}) {
  if (read.status === 'loading') return <>{loading === undefined ? <SectionLoader /> : loading}</>;
  if (read.status === 'failed')
    return (
      <ReadFailed onRetry={read.retry} className={className}>
        <p>
          Could not load {what}: {read.message}
        </p>
      </ReadFailed>
    );
  return <>{children(read.data)}</>;
}

/** A read drawn as a table body's rows: the spinner or the notice fill one row of the table. */
export function ReadRows<T>({
  read,
  what,
  columns,
  children,
}: {
  read: Read<T>;
  what: string;
  /** How many columns the table has, for the row that stands in. */
  columns: number;
  children(data: T): ReactNode;
}) {
  if (read.status === 'data') return <>{children(read.data)}</>;
  return (
    <tr>
      <td colSpan={columns} className="p-4">
        <ReadView read={read} what={what} loading={<SectionLoader />}>
          {() => null}
        </ReadView>
      </td>
    </tr>
  );
}
