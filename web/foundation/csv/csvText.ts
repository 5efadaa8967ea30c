import Papa from 'papaparse';

export type CsvCell = string | number | boolean | null | undefined;

const FORMULA_START = /^[=+\-@\t\r]/;
const PLAIN_NUMBER = /^[+-]?\d+(\.\d+)?$/;

/** Whether a spreadsheet would read `text` as a formula and so it needs a leading "'". */
function needsFormulaGuard(text: string): boolean {
  if (FORMULA_START.test(text)) return !PLAIN_NUMBER.test(text);
  // "'=x" is guarded too, so that taking one quote off on import gives back "'=x".
  return text.startsWith("'") && needsFormulaGuard(text.slice(1));
}

/**
 * A cell's text as it may safely stand in a CSV file: text a spreadsheet would run as a
 * formula (starting with =, +, -, @, a tab or a CR, and not a plain number) gets a leading "'".
 */
export function guardFormulaCell(text: string): string {
  return needsFormulaGuard(text) ? `'${text}` : text;
}

/** Undoes `guardFormulaCell`: takes off the one "'" it put before such text. */
export function unguardFormulaCell(text: string): string {
  return text.startsWith("'") && needsFormulaGuard(text.slice(1)) ? text.slice(1) : text;
}

export interface CsvWriteOptions {
  /** Quote every field (default) or only those that need it. */
  quoteAll?: boolean;
  /** Line break between records (default LF). No break follows the last record. */
  newline?: '\n' | '\r\n';
}

function cellText(value: CsvCell): string {
  if (value === null || value === undefined) return '';
  return String(value);
}

/**
 * The CSV text of `rows` (the header first, if any): every text cell formula-guarded, quotes
 * doubled, records separated by `newline`, no byte-order mark.
 */
export function buildCsv(
  rows: readonly (readonly CsvCell[])[],
  options: CsvWriteOptions = {},
): string {
  const data = rows.map((row) =>
    row.map((value) => (typeof value === 'string' ? guardFormulaCell(value) : cellText(value))),
  );
  return Papa.unparse(data, {
    quotes: options.quoteAll ?? true,
    newline: options.newline ?? '\n',
    escapeFormulae: false,
  });
}

/**
 * The records of CSV `text` as arrays of cell texts: a byte-order mark is dropped, blank lines
 * skipped, quoted fields may hold commas, quotes and line breaks.
 */
export function parseCsvRows(text: string): string[][] {
  const body = text.startsWith('\uFEFF') ? text.slice(1) : text;
  const result = Papa.parse<string[]>(body, { skipEmptyLines: 'greedy' });
  return result.data;
}

const CSV_TYPE = 'text/csv;charset=utf-8';

/**
 * The file so far with `text` after it. A long file written a part at a time this way is
 * never copied whole in one step: each part joins it as it is written.
 */
export function appendToFile(file: Blob | null, text: string, type = CSV_TYPE): Blob {
  return new Blob(file ? [file, text] : [text], { type });
}

/**
 * Offers `text` to the user as a downloaded file named `fileName`. A long text may come as its
 * parts in order, which the file joins without one long string being built first, or as the
 * file already gathered.
 */
export function downloadTextFile(
  fileName: string,
  text: string | readonly string[] | Blob,
  type = CSV_TYPE,
): void {
  const url = URL.createObjectURL(
    text instanceof Blob ? text : new Blob(typeof text === 'string' ? [text] : [...text], { type }),
  );
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  document.body.appendChild(link);
  link.click();
  link.remove();
  // Some browsers start the download after the click returns; let them read the address first.
  setTimeout(() => URL.revokeObjectURL(url), 0);
}
