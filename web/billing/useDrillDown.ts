import { useCallback, useEffect, useMemo, useState } from 'react';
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
): { view: DrillDownView; loading: boolean; error: string | null; paging?: Paging } {
  const start = useMemo(() => periodStart(period), [period]);
  const source = useMemo(() => drillDownSource(kind, start), [kind, start]);
  const [figures, setFigures] = useState<{
    key: string;
    read: DrillDownFigures;
    error: string | null;
  }>();

  const key = source.list === 'drawer' ? null : `${kind}:${period}:${version}`;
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

  useEffect(() => {
    const wanted = figuresNeeded(kind);
    if (wanted.length === 0) return;
    const figuresKey = `${kind}:${period}:${version}`;
    let live = true;
    void Promise.all(
      wanted.map((which) =>
        which === 'ledger'
          ? readLedgerTotals(start?.day ?? null)
          : readInvoiceFigures(
              which === 'invoices' && start ? new Date(start.instant).toISOString() : null,
            ),
      ),
    ).then((answers) => {
      if (!live) return;
      const read: DrillDownFigures = {};
      let error: string | null = null;
      answers.forEach((answer, index) => {
        if (answer.error) error = answer.error.message;
        else (read as Record<string, unknown>)[wanted[index]] = answer.data;
      });
      setFigures({ key: figuresKey, read, error });
    });
    return () => {
      live = false;
    };
  }, [kind, period, start, version]);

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
  const current = figures?.key === `${kind}:${period}:${version}` ? figures : undefined;
  const header = drillDownHeader(kind, current?.read ?? {});
  return {
    view: { ...header, items },
    loading: rows.loading || !current,
    error: current?.error ?? rows.error,
    paging: { complete: rows.complete, onEnd: rows.loadMore },
  };
}
