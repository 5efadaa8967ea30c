import { parseCsvRows } from '../foundation/csv/csvText';

export interface ImportedTreatment {
  name: string;
  price: number;
}

export interface RefusedLine {
  /** The record's place in the file, the header being 1. */
  line: number;
  text: string;
  reason: string;
}

export type TreatmentImport =
  { rows: ImportedTreatment[]; refused: [] } | { rows: []; refused: RefusedLine[] };

const LEADING_NUMBER = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?/;

/** The number a price text begins with, or null when it does not begin with one. */
export function leadingNumber(text: string): number | null {
  const match = LEADING_NUMBER.exec(text.trim());
  return match ? Number.parseFloat(match[0]) : null;
}

/** A typed price: the number it begins with, 0 when it has none. */
export function priceFromText(text: string): number {
  return leadingNumber(text) ?? 0;
}

function withoutTrailingBlanks(fields: string[]): string[] {
  const kept = [...fields];
  while (kept.length > 2 && kept[kept.length - 1] === '') kept.pop();
  return kept;
}

/**
 * The rows of a "name, price" file, its first record the header. A line that would be stored
 * cut or guessed (more than two fields, no name, a price that is not a number, a negative
 * price) refuses the whole file, so that nothing half-right is stored.
 */
export function parseTreatmentsCsv(text: string): TreatmentImport {
  const records = parseCsvRows(text)
    .map((fields) => withoutTrailingBlanks(fields.map((field) => field.trim())))
    .filter((fields) => fields.some((field) => field !== ''));
  const rows: ImportedTreatment[] = [];
  const refused: RefusedLine[] = [];
  records.slice(1).forEach((fields, index) => {
    const line = index + 2;
    const refuse = (reason: string) => refused.push({ line, text: fields.join(','), reason });
    if (fields.length > 2)
      return refuse('more than two fields (put a name holding a comma in double quotes)');
    const [name, priceText = ''] = fields;
    if (!name) return refuse('no name');
    const price = priceText === '' ? 0 : leadingNumber(priceText);
    if (price === null) return refuse('the price is not a number');
    if (price < 0) return refuse('the price is negative');
    rows.push({ name, price });
  });
  return refused.length > 0 ? { rows: [], refused } : { rows, refused: [] };
}

export function describeRefusedLines(refused: readonly RefusedLine[]): string {
  return [
    'Nothing was imported. Fix these lines and try again:',
    ...refused.map((entry) => `Line ${entry.line} "${entry.text}": ${entry.reason}`),
  ].join('\n');
}
