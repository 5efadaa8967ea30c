import { useCallback, useEffect, useRef, useState, type DependencyList } from 'react';
import type { BackendResult } from './types';

/**
 * What a screen has of one read: still coming, failed (with why, and a way to read again),
 * or its data. A failure carries no data, so nothing can draw it as an empty list or a zero.
 */
export type ReadState<T> =
  { status: 'loading' } | { status: 'failed'; message: string } | { status: 'data'; data: T };

export type Read<T> = ReadState<T> & {
  /** Reads again; data already shown stays until the new answer comes. */
  retry(): void;
  /** Applies a write that succeeded to the data shown; nothing while there is no data. */
  update(change: (data: T) => T): void;
};

/**
 * A read whose answer is data or an error; a throw counts as an error. Null when it cannot be
 * made yet (what it needs is still coming): the read stays loading until `deps` change.
 */
export type Reader<T> = () => PromiseLike<BackendResult<T>> | BackendResult<T> | null;

function messageOf(error: unknown): string {
  if (error && typeof error === 'object' && 'message' in error) {
    const message = (error as { message: unknown }).message;
    if (typeof message === 'string' && message) return message;
  }
  return 'The read failed.';
}

/** The state a read's answer leaves: an error, or missing data, is a failure. */
export function settle<T>(result: BackendResult<T>): ReadState<T> {
  if (result.error) return { status: 'failed', message: messageOf(result.error) };
  if (result.data === null || result.data === undefined)
    return { status: 'failed', message: 'The answer held no data.' };
  return { status: 'data', data: result.data };
}

/**
 * Runs `read` when the screen opens and whenever `deps` change, and on `retry`. Only the
 * latest read's answer is kept, so a slow earlier answer never replaces a later one.
 */
export function useRead<T>(read: Reader<T>, deps: DependencyList): Read<T> {
  const [state, setState] = useState<ReadState<T>>({ status: 'loading' });
  const latest = useRef(read);
  latest.current = read;
  const sequence = useRef(0);

  const run = useCallback((keepData: boolean) => {
    const turn = ++sequence.current;
    setState((current) =>
      keepData && current.status === 'data' ? current : { status: 'loading' },
    );
    void (async () => {
      let next: ReadState<T>;
      try {
        const answer = latest.current();
        if (answer === null) return;
        next = settle(await answer);
      } catch (error) {
        next = { status: 'failed', message: messageOf(error) };
      }
      if (turn === sequence.current) setState(next);
    })();
  }, []);

  useEffect(() => {
    run(false);
    // A screen that closes takes no later answer.
    return () => void sequence.current++;
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, deps);

  const retry = useCallback(() => run(true), [run]);
  const update = useCallback((change: (data: T) => T) => {
    setState((current) =>
      current.status === 'data' ? { status: 'data', data: change(current.data) } : current,
    );
  }, []);
  return { ...state, retry, update };
}

/** The data of a read that has come back, else null: for a figure that waits on it. */
export function readData<T>(read: ReadState<T>): T | null {
  return read.status === 'data' ? read.data : null;
}
