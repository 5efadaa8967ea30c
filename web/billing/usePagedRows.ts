import { useCallback, useEffect, useRef, useState } from 'react';
import type { BackendResult } from '../foundation/backend/types';
import { LARGEST_PAGE } from './financeReads';

// One empty list for every query not yet answered, so its rows keep one identity across renders.
const NONE: never[] = [];

/** The queries whose rows are kept after the list moves to another (a search typed, then cleared). */
const KEPT_QUERIES = 4;

/** Reads the page after `start` (null: the first page), at most `limit` rows. */
export type PageReader<R> = (start: R | null, limit: number) => Promise<BackendResult<R[]>>;

export interface PagedRows<R> {
  rows: R[];
  /** The first page has not answered yet. */
  loading: boolean;
  /** The last read failed; its rows are not shown as if there were none. */
  error: string | null;
  /** Every row the query holds has been read. */
  complete: boolean;
  /** A reload is on its way; the rows held stay shown meanwhile. */
  refreshing: boolean;
  /** Reads the next page, once the list shows its end. */
  loadMore(): void;
  /** Reads again as many rows as are held, from the first. */
  reload(): Promise<void>;
  /** Reads again the page whose read failed. */
  retry(): void;
}

interface Held<R> {
  key: string | null;
  rows: R[];
  error: string | null;
  complete: boolean;
  loading: boolean;
}

interface Read<R> {
  start: R | null;
  limit: number;
  replace: boolean;
}

/** What a query read in full pages before, if anything. */
function keptRows<R>(kept: ReadonlyMap<string, Held<R>>, key: string) {
  const known = kept.get(key);
  return known && !known.error && !known.loading ? known : null;
}

/**
 * A long list read a page at a time, as a windowed list draws it: the first page when `key`
 * names a new query (null: none is needed yet), the next when `loadMore` asks. The rows of
 * the last few queries are kept, so going back to one (a search cleared) shows what was read
 * at once; a reload, which follows a change, forgets all but the query shown. The newest
 * query or reload wins; an older answer arriving late puts back nothing.
 */
export function usePagedRows<R>(
  key: string | null,
  readPage: PageReader<R>,
  pageSize = 50,
): PagedRows<R> {
  const [state, setState] = useState<Held<R>>({
    key: null,
    rows: NONE,
    error: null,
    complete: false,
    loading: true,
  });
  const [refreshing, setRefreshing] = useState(false);
  const reader = useRef(readPage);
  reader.current = readPage;
  const turn = useRef(0);
  const reading = useRef(false);
  const kept = useRef(new Map<string, Held<R>>());
  const failed = useRef<Read<R> | null>(null);
  const held = useRef(state);
  held.current = state;

  const commit = useCallback((next: Held<R>) => {
    held.current = next;
    setState(next);
    if (next.key === null) return;
    kept.current.delete(next.key);
    kept.current.set(next.key, next);
    for (const old of kept.current.keys()) {
      if (kept.current.size <= KEPT_QUERIES) break;
      kept.current.delete(old);
    }
  }, []);

  const read = useCallback(
    async (forKey: string, ask: Read<R>) => {
      const mine = ++turn.current;
      reading.current = true;
      const { data, error } = await reader.current(ask.start, ask.limit);
      if (mine !== turn.current) return;
      reading.current = false;
      const current = held.current.key === forKey ? held.current : null;
      if (error || !data) {
        failed.current = ask;
        commit({
          key: forKey,
          rows: current?.rows ?? NONE,
          complete: current?.complete ?? false,
          loading: false,
          error: error?.message ?? 'No answer.',
        });
        return;
      }
      failed.current = null;
      commit({
        key: forKey,
        rows: ask.replace || !current ? data : [...current.rows, ...data],
        error: null,
        complete: data.length < ask.limit,
        loading: false,
      });
    },
    [commit],
  );

  useEffect(() => {
    if (key === null) return;
    // Whatever the list was reading for the query it leaves is no longer wanted.
    turn.current += 1;
    reading.current = false;
    failed.current = null;
    const known = keptRows(kept.current, key);
    if (known) {
      commit(known);
      return;
    }
    commit({ key, rows: NONE, error: null, complete: false, loading: true });
    void read(key, { start: null, limit: pageSize, replace: true });
  }, [key, pageSize, read, commit]);

  const loadMore = useCallback(() => {
    const current = held.current;
    if (key === null || reading.current || current.complete || current.error) return;
    if (current.key !== key) return;
    void read(key, { start: current.rows.at(-1) ?? null, limit: pageSize, replace: false });
  }, [key, pageSize, read]);

  const reload = useCallback(async () => {
    if (key === null) return;
    // What the other queries hold may no longer be so.
    for (const old of [...kept.current.keys()]) if (old !== key) kept.current.delete(old);
    const limit = Math.min(LARGEST_PAGE, Math.max(pageSize, held.current.rows.length));
    setRefreshing(true);
    await read(key, { start: null, limit, replace: true });
    setRefreshing(false);
  }, [key, pageSize, read]);

  const retry = useCallback(() => {
    const ask = failed.current;
    if (key === null || !ask || held.current.key !== key) return;
    commit({ ...held.current, error: null, loading: held.current.rows.length === 0 });
    void read(key, ask);
  }, [key, read, commit]);

  // A query gone back to shows its kept rows from its first render on.
  const current = state.key === key ? state : key === null ? null : keptRows(kept.current, key);
  return {
    rows: current ? current.rows : NONE,
    loading: !current || current.loading,
    error: current ? current.error : null,
    complete: !!current && current.complete,
    refreshing: !!current && refreshing,
    loadMore,
    reload,
    retry,
  };
}
