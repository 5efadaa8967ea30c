import { useCallback, useEffect, useRef, useState, type DependencyList } from 'react';
import { settle } from './useRead';
import type { BackendResult } from './types';

/**
 * What a screen has of a search as the user types: nothing asked yet (text too short, or put
 * away), coming, failed (with why), or the matches. A failure carries no matches, so it can
 * never be drawn as "no results".
 */
export type SearchState<T> =
  | { status: 'idle' }
  | { status: 'loading' }
  | { status: 'failed'; message: string }
  | { status: 'data'; data: T[] };

export type Search<T> = SearchState<T> & {
  /** Runs the search for the current text again. */
  retry(): void;
  /** Puts the matches away until the text changes. */
  clear(): void;
};

/** A search for the trimmed text; null when it cannot be made (what it needs is missing). */
export type Searcher<T> = (text: string) => PromiseLike<BackendResult<T[]>> | null;

/**
 * Searches `delayMs` after the text last changed (at once for 0) (and whenever `deps` change); a text shorter
 * than `minLength` after trimming asks nothing. Only the latest search's answer lands.
 */
export function useSearch<T>(
  text: string,
  search: Searcher<T>,
  deps: DependencyList,
  { minLength, delayMs }: { minLength: number; delayMs: number },
): Search<T> {
  const [state, setState] = useState<SearchState<T>>({ status: 'idle' });
  const latest = useRef(search);
  latest.current = search;
  const turn = useRef(0);
  const trimmed = text.trim();
  const asked = useRef(trimmed);
  asked.current = trimmed;

  const run = useCallback((ticket: number, wanted: string) => {
    const answer = latest.current(wanted);
    if (answer === null) {
      setState({ status: 'idle' });
      return;
    }
    setState({ status: 'loading' });
    void (async () => {
      let next: SearchState<T>;
      try {
        next = settle(await answer);
      } catch (error) {
        next = {
          status: 'failed',
          message: error instanceof Error && error.message ? error.message : 'The search failed.',
        };
      }
      if (ticket === turn.current) setState(next);
    })();
  }, []);

  useEffect(() => {
    const ticket = ++turn.current;
    if (trimmed.length < minLength) {
      setState({ status: 'idle' });
      return;
    }
    if (delayMs === 0) {
      run(ticket, trimmed);
      return;
    }
    const timer = setTimeout(() => run(ticket, trimmed), delayMs);
    return () => clearTimeout(timer);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [trimmed, minLength, delayMs, run, ...deps]);

  const retry = useCallback(() => {
    if (asked.current.length < minLength) return;
    run(++turn.current, asked.current);
  }, [run, minLength]);
  const clear = useCallback(() => {
    turn.current += 1;
    setState({ status: 'idle' });
  }, []);
  return { ...state, retry, clear };
}
