import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { SheetKind, SheetSelection } from './dashboardFigures';
import { readSheetPage } from './dashboardReads';
import type { Row } from './dashboardPeriods';
import {
  SHEET_PAGE,
  sheetArgs,
  sheetView,
  type SheetArgs,
  type SheetFigures,
  type SheetView,
} from './dashboardSheets';

interface Loaded {
  /** The sheet and selection the answer is for. */
  key: string;
  args: SheetArgs;
  figures: SheetFigures;
  rows: Row[];
  now: Date;
  /** A page shorter than asked answered: the list has no more, whatever the count said. */
  ended: boolean;
}

export interface SheetData {
  /** null while the figures and the first page of the selection are read. */
  view: SheetView | null;
  /** Why the last read failed, or null. */
  error: string | null;
  /** Whether the list holds rows not read yet. */
  more: boolean;
  /** Reads the next page of the list, once the one before has answered. */
  loadMore(): void;
  /** Reads the figures and the first page again, after a failure. */
  retry(): void;
}

const keyOf = (kind: SheetKind, { period, bar }: SheetSelection) => `${kind}|${period}|${bar}`;

/**
 * The open sheet's figures and the pages of its list read so far, counted by the server for
 * the selection: read when the sheet opens, its period or bar changes, and after every
 * dashboard load (`version` is that load's answer). Answers for a sheet closed or changed
 * meanwhile are dropped.
 */
export function useSheetData(
  kind: SheetKind | null,
  selection: SheetSelection,
  now: Date,
  version: unknown,
): SheetData {
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);
  const clock = useRef(now);
  clock.current = now;
  const paging = useRef<string | null>(null);
  const { period, bar } = selection;
  const key = kind ? keyOf(kind, { period, bar }) : null;

  useEffect(() => {
    if (!kind) return;
    let current = true;
    const at = clock.current;
    const args = sheetArgs(kind, { period, bar }, at);
    setError(null);
    paging.current = null;
    void readSheetPage(args, 0, SHEET_PAGE, true).then(({ data, error: failed }) => {
      if (!current) return;
      if (!data?.figures) {
        setError(failed?.message ?? 'The sheet could not be read.');
        return;
      }
      setLoaded({
        key: keyOf(kind, { period, bar }),
        args,
        figures: data.figures,
        rows: data.rows,
        now: at,
        ended: data.rows.length < SHEET_PAGE,
      });
    });
    return () => {
      current = false;
    };
  }, [kind, period, bar, version, attempt]);

  const shown = loaded && loaded.key === key ? loaded : null;
  const more = shown !== null && !shown.ended && shown.rows.length < shown.figures.listed;

  const loadMore = useCallback(() => {
    if (!shown || !more) return;
    const page = `${shown.key}@${shown.rows.length}`;
    if (paging.current === page) return;
    paging.current = page;
    const before = shown;
    void readSheetPage(before.args, before.rows.length, SHEET_PAGE, false).then(
      ({ data, error: failed }) => {
        if (paging.current !== page) return;
        paging.current = null;
        if (!data) {
          setError(failed?.message ?? 'More rows could not be read.');
          return;
        }
        setLoaded((latest) => {
          if (latest !== before) return latest;
          return {
            ...latest,
            rows: [...latest.rows, ...data.rows],
            ended: data.rows.length < SHEET_PAGE,
          };
        });
      },
    );
  }, [shown, more]);

  const view = useMemo(
    () => (shown ? sheetView(shown.args.p_kind, shown.figures, shown.rows, shown.now) : null),
    [shown],
  );
  const retry = useCallback(() => setAttempt((count) => count + 1), []);
  return { view, error, more, loadMore, retry };
}
