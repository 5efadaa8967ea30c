import { useCallback, useEffect, useRef, useState } from 'react';
import { usePagedRows, type PagedRows } from '../billing/usePagedRows';
import { countReadablePatients, readReadablePatientsPage } from './patientData';
import type { PatientRow } from './patientRecords';
import { LIST_PAGE, SEARCH_SETTLE_MS, useSettled } from './usePatientList';

const NO_ROWS: PatientRow[] = [];

export interface MyPatientsRead extends PagedRows<PatientRow> {
  /** How many patients the clinician may read, whatever the search; null until read or failed. */
  total: number | null;
  totalError: string | null;
  /** Reads again what failed: the page, the count, or both. */
  retry(): void;
}

/**
 * The clinician's patients by name a page at a time, as the settled search narrows them, and
 * how many there are in all beside them.
 */
export function useMyPatients(search: string): MyPatientsRead {
  const settled = useSettled(search, SEARCH_SETTLE_MS);
  const asked = useRef(settled);
  asked.current = settled;
  const paged = usePagedRows<PatientRow>(
    `search:${settled}`,
    (start, limit) => readReadablePatientsPage(asked.current, start, limit),
    LIST_PAGE,
  );

  const [total, setTotal] = useState<{ count: number | null; error: string | null }>({
    count: null,
    error: null,
  });
  const countTurn = useRef(0);
  const readTotal = useCallback(async () => {
    const turn = ++countTurn.current;
    const { data, error } = await countReadablePatients();
    if (turn !== countTurn.current) return;
    // A failed count keeps no figure from before: it would be stale.
    setTotal({ count: error ? null : data, error: error ? error.message : null });
  }, []);
  useEffect(() => {
    void readTotal();
  }, [readTotal]);

  const { reload: reloadRows, retry: retryRows, error } = paged;
  const reload = useCallback(async () => {
    await Promise.all([reloadRows(), readTotal()]);
  }, [reloadRows, readTotal]);
  const retry = useCallback(() => {
    if (error) retryRows();
    if (total.error) void readTotal();
  }, [error, retryRows, total.error, readTotal]);

  // While typing settles, the rows of the text before are not shown as if they matched it.
  const typing = settled !== search;
  return {
    ...paged,
    rows: typing ? NO_ROWS : paged.rows,
    loading: typing || paged.loading,
    reload,
    retry,
    total: total.count,
    totalError: total.error,
  };
}
