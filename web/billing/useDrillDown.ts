import { useCallback, useMemo } from 'react';
import type { BackendResult } from '../foundation/backend/types';
import type { LedgerEntryRow, PettyCashEntryRow } from './billingRecords';
import { periodStart, type FinancePeriod } from './financeDates';
import {
  drawerDrillDown,
  drillDownHeader,
  drillDownSource,
  figuresNeeded,
  invoiceItem,
  ledgerItem,
  type DrillDownFigures,
  type DrillDownKind,
  type DrillDownView,
} from './financeDrillDown';
import {
  readInvoiceFigures,
  readInvoicePage,
  readLedgerPage,
  readLedgerTotals,
  type InvoiceListRow,
} from './financeReads';
import type { Paging } from './FinanceUi';
import { useFigures, useReadAgain, useRetryFailed } from './useFinanceTabs';
import { usePagedRows } from './usePagedRows';

type SourceRow = LedgerEntryRow | InvoiceListRow;

/**
 * What a card's breakdown shows over a period: its figures counted by the server and its rows
 * read a page at a time (the drawer's from the drawer list the page holds). `version` moving
 * on reads both again.
 */
export function useDrillDown(
  kind: DrillDownKind,
  period: FinancePeriod,
  drawer: readonly PettyCashEntryRow[],
  drawerError: string | null,
  version: number,
): {
  view: DrillDownView;
  loading: boolean;
  error: string | null;
  paging?: Paging;
  /** Reads again what failed; none for the drawer's cards, whose list the page holds. */
  retry?: () => void;
} {
  const start = useMemo(() => periodStart(period), [period]);
  const source = useMemo(() => drillDownSource(kind, start), [kind, start]);

  const key = source.list === 'drawer' ? null : `${kind}:${period}`;
  const readPage = useCallback(
    (after: SourceRow | null, limit: number) =>
      source.list === 'invoices'
        ? readInvoicePage(source.query, after as InvoiceListRow | null, limit)
        : readLedgerPage(
            source.list === 'ledger' ? source.query : {},
            after as LedgerEntryRow | null,
            limit,
          ),
    [source],
  );
  const rows = usePagedRows<SourceRow>(key, readPage);

  useReadAgain(version, rows.reload);
  const readFigures = useCallback(async (): Promise<BackendResult<DrillDownFigures>> => {
    const wanted = figuresNeeded(kind);
    const answers = await Promise.all(
      wanted.map((which) =>
        which === 'ledger'
          ? readLedgerTotals(start?.day ?? null)
          : readInvoiceFigures(
              which === 'invoices' && start ? new Date(start.instant).toISOString() : null,
            ),
      ),
    );
    const read: DrillDownFigures = {};
    for (const [index, answer] of answers.entries()) {
      if (answer.error) return { data: null, error: answer.error };
      (read as Record<string, unknown>)[wanted[index]] = answer.data;
    }
    return { data: read, error: null };
  }, [kind, start]);
  const figures = useFigures(key, version, readFigures);
  const retry = useRetryFailed(figures, rows);

  const items = useMemo(
    () =>
      rows.rows.map((row) =>
        source.list === 'invoices'
          ? invoiceItem(kind, row as InvoiceListRow)
          : ledgerItem(row as LedgerEntryRow),
      ),
    [rows.rows, source, kind],
  );

  if (source.list === 'drawer') {
    const view = drawerDrillDown(kind, start, drawer);
    return {
      view: drawerError ? { ...view, totalLabel: null, items: [] } : view,
      loading: false,
      error: drawerError,
    };
  }
  const header = drillDownHeader(kind, figures.data ?? {});
  return {
    view: { ...header, items },
    loading: rows.loading || !figures.loaded,
    error: figures.error ?? rows.error,
    paging: { complete: rows.complete, onEnd: rows.loadMore },
    retry,
  };
}
