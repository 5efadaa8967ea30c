import { appendToFile, buildCsv, downloadTextFile } from '../foundation/csv/csvText';
import type { BackendError } from '../foundation/backend/types';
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
 * Writes `ledgerCsvText` of every row the query holds to `write`, in parts: the column line,
 * then each page's lines as the page arrives, so that no step of a long export holds the page
 * for long. `onProgress` hears the rows written so far. A failed page stops it: the parts
 * written are not the whole file, and the answer says why.
 */
export async function writeLedgerCsv(
  query: LedgerPageQuery,
  write: (part: string) => void,
  onProgress: (rows: number) => void,
): Promise<BackendError | null> {
  write(buildCsv([LEDGER_CSV_COLUMNS]));
  const walked = await readLedgerPages(query, (rows, written) => {
    if (rows.length > 0) write(`\n${buildCsv(rows.map(csvFields))}`);
    onProgress(written);
  });
  return walked.error;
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
  let file: Blob | null = null;
  const error = await writeLedgerCsv(
    query,
    (part) => (file = appendToFile(file, part)),
    onProgress,
  );
  if (error) return error;
  downloadTextFile(fileName, file ?? '');
  return null;
}
