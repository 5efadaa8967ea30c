import { buildCsv, downloadTextFile } from '../foundation/csv/csvText';
import type { BackendError, BackendResult } from '../foundation/backend/types';
import type { LedgerEntryRow } from './billingRecords';
import { readLedgerPages, type LedgerPageQuery } from './financeReads';
import { parseMoney } from './money';

const LEDGER_CSV_COLUMNS = [
  'Date',
  'Entity',
  'Description',
  'Category',
  'Direction',
  'Amount',
  'Method',
];

type CsvLedgerRow = Pick<
  LedgerEntryRow,
  'entry_date' | 'entity_name' | 'description' | 'category' | 'direction' | 'amount'
> & { payment_method?: string | null };

/** The stored amount in plain decimal form (never exponent notation); unreadable stays as stored. */
function amountText(value: unknown): string {
  const amount = parseMoney(value);
  return amount ? amount.toFixed() : String(value ?? '');
}

const csvFields = (row: CsvLedgerRow) => [
  row.entry_date,
  row.entity_name,
  row.description,
  row.category,
  row.direction,
  amountText(row.amount),
  row.payment_method ?? '',
];

/**
 * The cash book as CSV text: a column line, then one line per row, every field quoted, lines
 * joined by a single LF with none after the last, no byte-order mark. Text that a spreadsheet
 * would run as a formula gets a leading "'", as names typed on public pages reach these rows.
 */
export function ledgerCsvText(rows: readonly CsvLedgerRow[]): string {
  return buildCsv([LEDGER_CSV_COLUMNS, ...rows.map(csvFields)]);
}

/**
 * `ledgerCsvText` of every row the query holds, in parts: the column line, then each page's
 * lines written as the page arrives, so that no step of a long export holds the page for long.
 * `onProgress` hears the rows written so far. A failed page fails it: no part is answered.
 */
export async function ledgerCsvParts(
  query: LedgerPageQuery,
  onProgress: (rows: number) => void,
): Promise<BackendResult<string[]>> {
  const parts = [buildCsv([LEDGER_CSV_COLUMNS])];
  const walked = await readLedgerPages(query, (rows, written) => {
    if (rows.length > 0) parts.push(`\n${buildCsv(rows.map(csvFields))}`);
    onProgress(written);
  });
  return walked.error ? { data: null, error: walked.error } : { data: parts, error: null };
}

/**
 * Downloads the query's rows as a CSV file of that name, without leaving the page; answers why
 * it could not, or null.
 */
export async function downloadLedgerCsv(
  query: LedgerPageQuery,
  fileName: string,
  onProgress: (rows: number) => void,
): Promise<BackendError | null> {
  const { data, error } = await ledgerCsvParts(query, onProgress);
  if (!data) return error;
  downloadTextFile(fileName, data);
  return null;
}
