/** Which columns of a price or term table hold the name and the price, and matching rows. */

export interface PricedSuggestion {
  id: string;
  name: string;
  price: number | null;
}

export interface SuggestColumns {
  name: string;
  price: string | null;
}

const NAME_COLUMNS = [
  'name',
  'title',
  'label',
  'text',
  'item',
  'item_name',
  'procedure',
  'procedure_name',
  'diagnosis',
  'value',
];
const PRICE_COLUMNS = ['price', 'fee', 'cost', 'amount', 'rate', 'default_price'];

export const DEFAULT_COLUMNS: SuggestColumns = { name: 'name', price: null };

/** Chosen from a table's first row. */
export function detectColumns(row: Record<string, unknown>): SuggestColumns {
  const name =
    NAME_COLUMNS.find((column) => column in row) ??
    Object.keys(row).find((column) => typeof row[column] === 'string') ??
    'name';
  const price = PRICE_COLUMNS.find((column) => column in row) ?? null;
  return { name, price };
}

/** A price is a positive number; a missing column, anything else and 0 mean none. */
export function readPrice(value: unknown): number | null {
  const number =
    typeof value === 'number' ? value : typeof value === 'string' ? Number(value) : NaN;
  return Number.isFinite(number) && number !== 0 ? number : null;
}

/** The rows whose name holds the text, ignoring case: at most 8, in the order read. */
export function matchSuggestions(
  rows: readonly Record<string, unknown>[],
  columns: SuggestColumns,
  text: string,
): PricedSuggestion[] {
  const lower = text.trim().toLowerCase();
  const matches: PricedSuggestion[] = [];
  for (const row of rows) {
    const name = row[columns.name];
    if (typeof name !== 'string' || !name.toLowerCase().includes(lower)) continue;
    matches.push({
      id: String(row.id ?? name),
      name,
      price: columns.price ? readPrice(row[columns.price]) : null,
    });
    if (matches.length === 8) break;
  }
  return matches;
}

/**
 * The price of the row named exactly as the text (letter case and surrounding blanks aside),
 * so a typed name on the price list is priced as if it were picked; null without one.
 */
export function exactNamePrice(
  rows: readonly Record<string, unknown>[],
  columns: SuggestColumns,
  text: string,
): number | null {
  if (!columns.price) return null;
  const wanted = text.trim().toLowerCase();
  if (!wanted) return null;
  const row = rows.find((candidate) => {
    const name = candidate[columns.name];
    return typeof name === 'string' && name.trim().toLowerCase() === wanted;
  });
  return row ? readPrice(row[columns.price]) : null;
}
