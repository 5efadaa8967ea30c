import { useCallback, useEffect, useRef, useState } from 'react';
import { backendClient } from '../foundation/backend/backendClient';
import type { BackendResult } from '../foundation/backend/types';
import type { LedgerEntryRow } from './billingRecords';
import {
  readInvoiceFigures,
  readInvoicePage,
  readLedgerPage,
  readLedgerTotals,
  type InvoiceFigures,
  type InvoiceListRow,
  type LedgerTotals,
} from './financeReads';
import type { Paging } from './FinanceUi';
import { usePagedRows } from './usePagedRows';

/** The search as the server is asked it: the typed text once typing has paused. */
export function useSettledSearch(search: string, pause = 250): string {
  const [settled, setSettled] = useState(search);
  useEffect(() => {
    const timer = window.setTimeout(() => setSettled(search.trim()), pause);
    return () => window.clearTimeout(timer);
  }, [search, pause]);
  return settled;
}

/**
 * Figures read from the server for one key (null: not needed), read again each time `version`
 * moves on or `retry` asks; the figures read last stay shown until the new ones answer. Null
 * while unread, with why when the read failed.
 */
export function useFigures<T>(
  key: string | null,
  version: number,
  read: () => Promise<BackendResult<T>>,
) {
  const [held, setHeld] = useState<{ key: string; data: T | null; error: string | null }>();
  const [reading, setReading] = useState(false);
  const [attempt, setAttempt] = useState(0);
  const reader = useRef(read);
  reader.current = read;
  useEffect(() => {
    if (key === null) return;
    let live = true;
    setReading(true);
    void reader.current().then(({ data, error }) => {
      if (!live) return;
      setHeld({ key, data, error: error?.message ?? null });
      setReading(false);
    });
    return () => {
      live = false;
    };
  }, [key, version, attempt]);
  const retry = useCallback(() => setAttempt((count) => count + 1), []);
  const current = held?.key === key ? held : undefined;
  return {
    data: current?.data ?? null,
    error: current?.error ?? null,
    loaded: !!current,
    reading: key !== null && reading,
    retry,
  };
}

/** Calls `readAgain` each time `version` moves on after the first render. */
export function useReadAgain(version: number, readAgain: () => unknown) {
  const seen = useRef(version);
  useEffect(() => {
    if (seen.current === version) return;
    seen.current = version;
    void readAgain();
  }, [version, readAgain]);
}

/** Reads again whichever of `reads` failed. */
export function useRetryFailed(...reads: { error: string | null; retry(): void }[]) {
  const failed = reads.filter((read) => read.error !== null).map((read) => read.retry);
  const held = useRef(failed);
  held.current = failed;
  return useCallback(() => held.current.forEach((retry) => retry()), []);
}

/** A tab's long list and its figures, as the tab takes them. */
export interface PagedTab<R, F> {
  rows: R[];
  figures: F | null;
  /** Why the figures or the list could not be read. */
  error: string | null;
  loading: boolean;
  /** The list or the figures are being read again. */
  refreshing: boolean;
  paging: Paging;
  /** Reads again whichever of the list and the figures failed. */
  retry(): void;
}

/**
 * A tab's list a page at a time for the search, and its figures counted by the server over
 * every row. Read while `shown`; `version` moving on reads both again in place, the rows held
 * and the figures shown staying until the new ones answer.
 */
function usePagedTab<R, F>(
  clinicId: string | null,
  shown: boolean,
  search: string,
  version: number,
  readPage: (search: string, after: R | null, limit: number) => Promise<BackendResult<R[]>>,
  readFigures: () => Promise<BackendResult<F>>,
): PagedTab<R, F> {
  const base = shown && clinicId ? clinicId : null;
  const reader = useCallback(
    (after: R | null, limit: number) => readPage(search, after, limit),
    [readPage, search],
  );
  const rows = usePagedRows(base && `${base}:${search}`, reader);
  useReadAgain(version, rows.reload);
  const figures = useFigures(base, version, readFigures);
  const retry = useRetryFailed(figures, rows);
  return {
    rows: rows.rows,
    figures: figures.data,
    error: figures.error ?? rows.error,
    loading: rows.loading,
    refreshing: rows.refreshing || figures.reading,
    paging: { complete: rows.complete, onEnd: rows.loadMore },
    retry,
  };
}

const invoicePage = (search: string, after: InvoiceListRow | null, limit: number) =>
  readInvoicePage({ search }, after, limit);
const everyInvoice = () => readInvoiceFigures();
const ledgerPage = (search: string, after: LedgerEntryRow | null, limit: number) =>
  readLedgerPage({ search }, after, limit);
const wholeLedger = () => readLedgerTotals();

/** The invoice list and its cards, over every invoice. */
export function useInvoiceList(
  clinicId: string | null,
  shown: boolean,
  search: string,
  version: number,
): PagedTab<InvoiceListRow, InvoiceFigures> {
  return usePagedTab(clinicId, shown, search, version, invoicePage, everyInvoice);
}

/** The cash book and its totals, over every row. */
export function useLedgerList(
  clinicId: string | null,
  shown: boolean,
  search: string,
  version: number,
): PagedTab<LedgerEntryRow, LedgerTotals> {
  return usePagedTab(clinicId, shown, search, version, ledgerPage, wholeLedger);
}

// The tables whose changes move the page's money: an invoice's total, status and paid amount
// (a payment rewrites them), its discounts, and the cash book.
const MONEY_TABLES = ['invoices', 'invoice_discounts', 'ledger_entries'];

/**
 * Calls `onChange` when the clinic's money changes on any screen or device, as the change
 * channel tells it (and after the channel joins again, since changes may have been missed);
 * a burst of changes, such as a payment's rows, is taken as one.
 */
export function useMoneyChanges(clinicId: string | null, onChange: () => void) {
  useEffect(() => {
    if (!clinicId) return;
    let timer: number | undefined;
    const changed = () => {
      window.clearTimeout(timer);
      timer = window.setTimeout(onChange, 300);
    };
    const channel = backendClient.channel(`finance:money:${clinicId}`);
    for (const table of MONEY_TABLES) channel.on({ event: '*', schema: 'public', table }, changed);
    channel.subscribe((status, message) => {
      if (status === 'CHANNEL_ERROR') console.error('Finance updates stopped:', message);
    });
    return () => {
      window.clearTimeout(timer);
      backendClient.removeChannel(channel);
    };
  }, [clinicId, onChange]);
}
