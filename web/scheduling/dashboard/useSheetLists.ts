import { useEffect, useState } from 'react';
import type { DashboardLists, SheetKind } from './dashboardFigures';
import { readSheetList, SHEET_LIST } from './dashboardReads';

/**
 * The open sheet's lists: the card lists with the sheet's own list read in full when the
 * sheet opens and again after every dashboard load (`lists` is that load's answer); null
 * until the first read has answered, the previous answer while a newer read runs. The
 * answer of a sheet closed or changed meanwhile is dropped.
 */
export function useSheetLists(
  kind: SheetKind | null,
  lists: DashboardLists,
  clinicId: string | null,
  rootClinicId: string | null,
): DashboardLists | null {
  const [loaded, setLoaded] = useState<{ kind: SheetKind; lists: DashboardLists } | null>(null);

  useEffect(() => {
    if (!kind || !clinicId || !rootClinicId) return;
    let current = true;
    void readSheetList(kind, clinicId, rootClinicId).then((rows) => {
      if (current) setLoaded({ kind, lists: { ...lists, [SHEET_LIST[kind]]: rows } });
    });
    return () => {
      current = false;
    };
  }, [kind, lists, clinicId, rootClinicId]);

  return loaded && loaded.kind === kind ? loaded.lists : null;
}
