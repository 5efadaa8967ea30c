import { useCallback, useEffect, useRef, useState } from 'react';
import type { BackendResult } from '../foundation/backend/types';
import { LARGEST_PAGE } from './financeReads';

// One empty list for every query not yet answered, so its rows keep one identity across renders.
const NONE: never[] = [];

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
}

/**
 * A long list read a page at a time, as a windowed list draws it: the first page when `key`
 * names a new query (null: none is needed yet), the next when `loadMore` asks. The newest
 * query or reload wins; an older answer arriving late puts back nothing.
 */
export function usePagedRows<R>(
  key: string | null,
  readPage: PageReader<R>,
  pageSize = 50,
): PagedRows<R> {
  const [state, setState] = useState<{
    key: string | null;
    rows: R[];
    error: string | null;
    complete: boolean;
    loading: boolean;
  }>({ key: null, rows: NONE, error: null, complete: false, loading: true });
  const [refreshing, setRefreshing] = useState(false);
  const reader = useRef(readPage);
  reader.current = readPage;
  const turn = useRef(0);
  const reading = useRef(false);
  const held = useRef(state);
  held.current = state;

  const read = useCallback(
    async (forKey: string, start: R | null, limit: number, replace: boolean) => {
      const mine = ++turn.current;
      reading.current = true;
      const { data, error } = await reader.current(start, limit);
      if (mine !== turn.current) return;
      reading.current = false;
      setState((current) => {
        if (error || !data) {
          return { ...current, key: forKey, loading: false, error: error?.message ?? 'No answer.' };
        }
        return {
          key: forKey,
          rows: replace ? data : [...current.rows, ...data],
          error: null,
          complete: data.length < limit,
          loading: false,
        };
      });
    },
    [],
  );

  useEffect(() => {
    if (key === null) return;
    setState({ key, rows: NONE, error: null, complete: false, loading: true });
    void read(key, null, pageSize, true);
  }, [key, pageSize, read]);

  const loadMore = useCallback(() => {
    const current = held.current;
    if (key === null || reading.current || current.complete || current.error) return;
    if (current.key !== key) return;
    void read(key, current.rows.at(-1) ?? null, pageSize, false);
  }, [key, pageSize, read]);

  const reload = useCallback(async () => {
    if (key === null) return;
    const limit = Math.min(LARGEST_PAGE, Math.max(pageSize, held.current.rows.length));
    setRefreshing(true);
    await read(key, null, limit, true);
    setRefreshing(false);
  }, [key, pageSize, read]);

  const current = state.key === key;
  return {
    rows: current ? state.rows : NONE,
    loading: !current || state.loading,
    error: current ? state.error : null,
    complete: current && state.complete,
    refreshing: current && refreshing,
    loadMore,
    reload,
  };
}
