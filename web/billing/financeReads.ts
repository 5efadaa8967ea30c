import { backendClient } from '../foundation/backend/backendClient';
import type { BackendResult } from '../foundation/backend/types';
import type { InvoiceRow, LedgerEntryRow } from './billingRecords';

/**
 * The finance page's reads of a clinic of many years: its figures counted by the server, its
 * invoices and cash book a page at a time, newest first (the procedures of PROTOCOL.md
 * "Finance reads"). Each answers `{ data, error }`; a failed read is never an empty answer.
 */

/** The invoice cards and the outstanding breakdown, over the invoices of a period. */
export interface InvoiceFigures {
  collected: number;
  billed: number;
  /** What the invoices ask for after discounts less what was collected. */
  outstanding: number;
  count: number;
  paidCount: number;
  paidBilled: number;
  /** What the unpaid invoices still owe, each never below 0. */
  owed: number;
  owingInvoices: number;
  /** The distinct patients (by id) of the unpaid invoices. */
  owingPatients: number;
}

export interface LedgerTotals {
  moneyIn: number;
  moneyOut: number;
  net: number;
  count: number;
}

/** An invoice as its list shows it, with what it still owes. */
export type InvoiceListRow = Pick<
  InvoiceRow,
  | 'id'
  | 'invoice_number'
  | 'patient_id'
  | 'work_done'
  | 'total_amount'
  | 'paid_amount'
  | 'status'
  | 'created_at'
  | 'patients'
> & { owed: number };

export interface InvoicePageQuery {
  search?: string;
  filter?: 'all' | 'paid' | 'unpaid';
  /** Invoices created from this instant (ISO text) on. */
  since?: string | null;
  oldestFirst?: boolean;
}

export interface LedgerPageQuery {
  search?: string;
  direction?: 'in' | 'out' | null;
  /** Rows dated from and up to these days (YYYY-MM-DD). */
  since?: string | null;
  until?: string | null;
}

/** Where the next page starts: the last row of the page before. */
type PageStart = { created_at: string; id: string } | null;

const number = (value: unknown) => (typeof value === 'number' ? value : Number(value ?? 0));

async function call<T>(name: string, args: Record<string, unknown>): Promise<BackendResult<T>> {
  const { data, error } = await backendClient.rpc<T>(name, args);
  if (error) return { data: null, error };
  if (data === null || data === undefined) {
    return { data: null, error: { message: 'The server sent no answer.' } };
  }
  return { data, error: null };
}

const after = (start: PageStart) =>
  start ? { p_after_created_at: start.created_at, p_after_id: start.id } : {};

export async function readInvoiceFigures(
  since: string | null = null,
): Promise<BackendResult<InvoiceFigures>> {
  const answer = await call<Record<string, unknown>>('finance_invoice_figures', {
    p_since: since,
  });
  if (!answer.data) return { data: null, error: answer.error };
  const d = answer.data;
  return {
    data: {
      collected: number(d.collected),
      billed: number(d.billed),
      outstanding: number(d.outstanding),
      count: number(d.count),
      paidCount: number(d.paid_count),
      paidBilled: number(d.paid_billed),
      owed: number(d.owed),
      owingInvoices: number(d.owing_invoices),
      owingPatients: number(d.owing_patients),
    },
    error: null,
  };
}

export async function readLedgerTotals(
  since: string | null = null,
): Promise<BackendResult<LedgerTotals>> {
  const answer = await call<Record<string, unknown>>('finance_ledger_totals', { p_since: since });
  if (!answer.data) return { data: null, error: answer.error };
  const d = answer.data;
  return {
    data: {
      moneyIn: number(d.money_in),
      moneyOut: number(d.money_out),
      net: number(d.net),
      count: number(d.count),
    },
    error: null,
  };
}

export function readInvoicePage(
  query: InvoicePageQuery,
  start: PageStart,
  limit: number,
): Promise<BackendResult<InvoiceListRow[]>> {
  return call<InvoiceListRow[]>('finance_invoice_page', {
    p_search: query.search || null,
    p_filter: query.filter ?? 'all',
    p_since: query.since ?? null,
    p_oldest_first: query.oldestFirst ?? false,
    p_limit: limit,
    ...after(start),
  });
}

export function readLedgerPage(
  query: LedgerPageQuery,
  start: PageStart,
  limit: number,
): Promise<BackendResult<LedgerEntryRow[]>> {
  return call<LedgerEntryRow[]>('finance_ledger_page', {
    p_search: query.search || null,
    p_direction: query.direction ?? null,
    p_since: query.since ?? null,
    p_until: query.until ?? null,
    p_limit: limit,
    ...after(start),
  });
}

/** The largest page the server answers. */
export const LARGEST_PAGE = 500;

/**
 * Walks every cash-book row the query holds, a page at a time in the list's order: `onPage`
 * gets each page as it arrives, with the rows read so far, and the answer is how many there
 * were. A failed page fails the whole walk: an export is never cut short.
 */
export async function readLedgerPages(
  query: LedgerPageQuery,
  onPage: (rows: LedgerEntryRow[], readSoFar: number) => void,
): Promise<BackendResult<number>> {
  let last: LedgerEntryRow | null = null;
  let read = 0;
  for (;;) {
    const { data, error } = await readLedgerPage(query, last, LARGEST_PAGE);
    if (error || !data) return { data: null, error: error ?? { message: 'No rows came back.' } };
    read += data.length;
    onPage(data, read);
    if (data.length < LARGEST_PAGE) return { data: read, error: null };
    last = data[data.length - 1];
  }
}
