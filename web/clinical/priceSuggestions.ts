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
