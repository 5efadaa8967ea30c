import { useCallback, useEffect, useRef, useState } from 'react';
import { backendClient } from '../foundation/backend/backendClient';
import type { BackendError } from '../foundation/backend/types';

export interface ClinicRows<R> {
  rows: R[];
  /** True until the first read has answered. */
  loading: boolean;
  /** The last read's failure; the list is then empty. */
  error: BackendError | null;
  reload(): Promise<void>;
}

/**
 * All rows of a table filed under the clinic, in `created_at` order, read again whenever the
 * clinic or `refreshKey` changes. An answer overtaken by a newer read is dropped.
 */
export function useClinicRows<R>(
  table: string,
  clinicId: string | null,
  ascending: boolean,
  refreshKey: unknown,
): ClinicRows<R> {
  const [state, setState] = useState<{ rows: R[]; loading: boolean; error: BackendError | null }>({
    rows: [],
    loading: true,
    error: null,
  });
  const latest = useRef(0);

  const reload = useCallback(async () => {
    if (!clinicId) return;
    const request = ++latest.current;
    const { data, error } = await backendClient
      .from<R>(table)
      .select('*')
      .eq('clinic_id', clinicId)
      .order('created_at', { ascending });
    if (request !== latest.current) return;
    if (error) console.error(`Could not read ${table}:`, error.message);
    setState({ rows: error ? [] : (data ?? []), loading: false, error });
  }, [table, clinicId, ascending]);

  useEffect(() => {
    void reload();
  }, [reload, refreshKey]);

  return { ...state, reload };
}
