import { buildCsv, downloadTextFile } from '../foundation/csv/csvText';
import type { LedgerEntryRow } from './billingRecords';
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

/**
 * The cash book as CSV text: a column line, then one line per row, every field quoted, lines
 * joined by a single LF with none after the last, no byte-order mark. Text that a spreadsheet
 * would run as a formula gets a leading "'", as names typed on public pages reach these rows.
 */
export function ledgerCsvText(rows: readonly CsvLedgerRow[]): string {
  return buildCsv([
    LEDGER_CSV_COLUMNS,
    ...rows.map((row) => [
      row.entry_date,
      row.entity_name,
      row.description,
      row.category,
      row.direction,
      amountText(row.amount),
      row.payment_method ?? '',
    ]),
  ]);
}

/** Downloads the rows as a CSV file of that name, without leaving the page. */
export function downloadLedgerCsv(rows: readonly CsvLedgerRow[], fileName: string): void {
  downloadTextFile(fileName, ledgerCsvText(rows));
}
