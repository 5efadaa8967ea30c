import { useCallback, useEffect, useRef, useState } from 'react';
import { usePagedRows, type PagedRows } from '../billing/usePagedRows';
import {
  readPatientListPage,
  readPatientListSummary,
  type ListedPatient,
  type PatientListQuery,
  type PatientListSummary,
} from './patientData';
import { registeredBounds } from './patientListFilters';
import type { PatientListState } from './PatientListView';
import { localDateKey } from './patientRecords';

/** Rows read at a time: the first page fills the screen at once. */
export const LIST_PAGE = 50;
/** Typing settles this long before the server is asked, so a word is one read, not one a key. */
export const SEARCH_SETTLE_MS = 250;

/** What the server is asked for a tab: Today's ignores the filters, both honour the search. */
export function listQuery(
  state: Pick<PatientListState, 'tab' | 'search' | 'pickedDate' | 'filters'>,
  now: Date,
): PatientListQuery {
  if (state.tab === 'todays') {
    return {
      day: state.pickedDate,
      search: state.search,
      gender: null,
      treatment: null,
      registered: null,
    };
  }
  const { filters } = state;
  return {
    day: null,
    search: state.search,
    gender: filters.genderFilter === 'all' ? null : filters.genderFilter,
    treatment: filters.treatmentFilter === 'all' ? null : filters.treatmentFilter,
    registered: registeredBounds(filters, now),
  };
}

const NO_ROWS: ListedPatient[] = [];

/** `value` once it has stayed the same for `ms`. */
export function useSettled(value: string, ms: number): string {
  const [settled, setSettled] = useState(value);
  useEffect(() => {
    if (value === settled) return;
    const timer = setTimeout(() => setSettled(value), ms);
    return () => clearTimeout(timer);
  }, [value, settled, ms]);
  return settled;
}

export interface PatientListRead extends PagedRows<ListedPatient> {
  /** The whole clinic's count and the filters' choices; null until read, or when the read failed. */
  summary: PatientListSummary | null;
  summaryError: string | null;
}

/**
 * The list a page at a time, as the tab, the settled search and the filters select it, and the
 * clinic's summary beside it. Nothing is read until `clinics` are known and the list is shown.
 */
export function usePatientList(
  state: Pick<PatientListState, 'tab' | 'search' | 'pickedDate' | 'filters'>,
  clinics: { clinicId: string | null; rootClinicId: string | null },
  shown: boolean,
): PatientListRead {
  const search = useSettled(state.search, SEARCH_SETTLE_MS);
  const query = listQuery({ ...state, search }, new Date());
  const ready = shown && clinics.clinicId !== null && clinics.rootClinicId !== null;
  const key = ready ? JSON.stringify({ ...clinics, query }) : null;
  const asked = useRef(query);
  asked.current = query;
  const paged = usePagedRows<ListedPatient>(
    key,
    (start, limit) => readPatientListPage(asked.current, start, limit, localDateKey(new Date())),
    LIST_PAGE,
  );

  const [summary, setSummary] = useState<{ data: PatientListSummary | null; error: string | null }>(
    { data: null, error: null },
  );
  const summaryTurn = useRef(0);
  const readSummary = useCallback(async () => {
    const turn = ++summaryTurn.current;
    const { data, error } = await readPatientListSummary();
    if (turn !== summaryTurn.current) return;
    // A failed read keeps no figure from before: the count shown would be stale.
    setSummary({ data: error ? null : data, error: error ? error.message : null });
  }, []);
  const summaryKey = ready ? JSON.stringify(clinics) : null;
  useEffect(() => {
    if (summaryKey !== null) void readSummary();
  }, [summaryKey, readSummary]);

  const { reload: reloadRows } = paged;
  const reload = useCallback(async () => {
    if (summaryKey === null) return;
    await Promise.all([reloadRows(), readSummary()]);
  }, [summaryKey, reloadRows, readSummary]);

  // While typing settles, the rows of the text before are not shown as if they matched it.
  const typing = search !== state.search;
  return {
    ...paged,
    rows: typing ? NO_ROWS : paged.rows,
    loading: typing || paged.loading,
    reload,
    summary: summary.data,
    summaryError: summary.error,
  };
}
