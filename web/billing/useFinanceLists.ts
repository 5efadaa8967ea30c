import { useCallback, useEffect, useRef, useState } from 'react';
import { backendClient } from '../foundation/backend/backendClient';
import type { LedgerEntryRow, PettyCashEntryRow, VendorRow } from './billingRecords';

/** The short lists the page reads whole: the drawer and the suppliers. */
export interface FinanceLists {
  drawer: PettyCashEntryRow[];
  vendors: VendorRow[];
}

export type FinanceList = keyof FinanceLists;

const EMPTY: FinanceLists = { drawer: [], vendors: [] };

// The cash book's columns the page shows and exports; the links the server writes (to the
// payment or the drawer entry a row books) are ids no screen here shows.
const LEDGER_COLUMNS =
  'id, entry_date, entity_type, entity_name, description, category, amount, direction, payment_method, notes, invoice_id, created_at';

// The drawer and the vendors are filed under the root clinic, so every branch shares them.
function readList(list: FinanceList, rootClinic: string) {
  switch (list) {
    case 'drawer':
      return backendClient
        .from<PettyCashEntryRow>('petty_cash_entries')
        .select('*')
        .eq('clinic_id', rootClinic)
        .order('created_at', { ascending: true });
    case 'vendors':
      return backendClient
        .from<VendorRow>('vendors')
        .select('*')
        .eq('clinic_id', rootClinic)
        .order('created_at', { ascending: false });
  }
}

/** The cash book's money in on one day (YYYY-MM-DD), newest first, as the whole book orders it. */
function readDayCollection(day: string) {
  return backendClient
    .from<LedgerEntryRow>('ledger_entries')
    .select(LEDGER_COLUMNS)
    .eq('entry_date', day)
    .eq('direction', 'in')
    .order('created_at', { ascending: false });
}

export interface FinanceListsState {
  lists: FinanceLists;
  /** The lists whose last read failed, with why; their rows are not to be shown as none. */
  errors: Partial<Record<FinanceList | 'collection', string>>;
  /** The rows of the Today's Collection tab: the day's money in. */
  collection: LedgerEntryRow[];
  /** Whether a list the page shows now has not been read yet. */
  loading: boolean;
  refreshing: boolean;
  reload(): Promise<void>;
}

/**
 * The finance page's short lists, each read when something shown first needs it (`needed`)
 * and kept, and the Today's Collection tab's day of money in (`collectionDay`, null when not
 * shown). A reload reads again every list read so far and what is needed now; the newest
 * reload wins, an older one answering late puts back nothing. A read that fails keeps no rows
 * and says why in `errors`.
 */
export function useFinanceLists(
  clinicId: string | null,
  rootClinic: string | null,
  needed: readonly FinanceList[],
  collectionDay: string | null,
): FinanceListsState {
  const [lists, setLists] = useState<FinanceLists>(EMPTY);
  const [errors, setErrors] = useState<FinanceListsState['errors']>({});
  const [held, setHeld] = useState<ReadonlySet<FinanceList>>(() => new Set());
  const [day, setDay] = useState<{ day: string; rows: LedgerEntryRow[] } | null>(null);
  const [refreshing, setRefreshing] = useState(false);
  // Reads are numbered; `clinicTurn` is the first number of the clinic in use, so that an
  // answer for another clinic is always dropped and a reload's answer once a newer reload ran.
  const turn = useRef(0);
  const clinicTurn = useRef(0);
  const reloadTurn = useRef(0);
  const wanted = useRef({ held, needed, collectionDay });
  wanted.current = { held, needed, collectionDay };

  const read = useCallback(
    async (which: readonly FinanceList[], dayToRead: string | null, isReload: boolean) => {
      if (!clinicId || !rootClinic) return;
      const mine = ++turn.current;
      if (isReload) reloadTurn.current = mine;
      setRefreshing(true);
      const [answers, dayAnswer] = await Promise.all([
        Promise.all(which.map((list) => readList(list, rootClinic))),
        dayToRead ? readDayCollection(dayToRead) : null,
      ]);
      const stale = mine < clinicTurn.current || (isReload && mine !== reloadTurn.current);
      if (!stale) {
        setLists((current) => {
          const next = { ...current };
          which.forEach((list, index) => {
            (next as Record<FinanceList, unknown[]>)[list] = answers[index].data ?? [];
          });
          return next;
        });
        setErrors((current) => {
          const next = { ...current };
          which.forEach((list, index) => {
            const failed = answers[index].error;
            if (failed) next[list] = failed.message;
            else delete next[list];
          });
          if (dayAnswer?.error) next.collection = dayAnswer.error.message;
          else if (dayAnswer) delete next.collection;
          return next;
        });
        setHeld((current) => new Set([...current, ...which]));
        if (dayToRead && dayAnswer) setDay({ day: dayToRead, rows: dayAnswer.data ?? [] });
        // A day's rows a reload did not read again are read afresh when shown again.
        else if (isReload) setDay(null);
      }
      if (mine === turn.current) setRefreshing(false);
    },
    [clinicId, rootClinic],
  );

  // Another clinic starts from nothing.
  useEffect(() => {
    clinicTurn.current = turn.current + 1;
    setLists(EMPTY);
    setErrors({});
    setHeld(new Set());
    setDay(null);
  }, [clinicId, rootClinic]);

  const reload = useCallback(async () => {
    const { held: now, needed: need, collectionDay: shownDay } = wanted.current;
    const which = [...new Set([...now, ...need])];
    await read(which, shownDay, true);
  }, [read]);

  const missing = needed.filter((list) => !held.has(list));
  const missingKey = missing.join(',');
  const dayMissing = collectionDay !== null && day?.day !== collectionDay;
  useEffect(() => {
    if (!missingKey && !dayMissing) return;
    const which = missingKey ? (missingKey.split(',') as FinanceList[]) : [];
    void read(which, dayMissing ? wanted.current.collectionDay : null, false);
  }, [missingKey, dayMissing, read]);

  const collection = day?.day === collectionDay ? day.rows : [];
  return {
    lists,
    errors,
    collection,
    loading: missing.length > 0 || dayMissing,
    refreshing,
    reload,
  };
}
