/** Tooth chart entries as stored rows hold them, read into the shape the chart draws. */
import {
  isPlainObject,
  readNumber,
  readText,
  readTextList,
} from '../foundation/backend/storedValues';
import type { ToothChartEntry } from './toothIdentity';

const TEXT_FIELDS = [
  'status',
  'findings',
  'workType',
  'procedure',
  'planStatus',
  'diagnosis',
  'toothLabel',
  'toothName',
] as const;
const LIST_FIELDS = ['conditions', 'surfaces'] as const;
const NUMBER_FIELDS = ['procedureFee', 'procedureQty'] as const;

export type StoredChartEntry = ToothChartEntry & Record<string, unknown>;

/**
 * One entry with each field the chart knows in its own shape (a lone condition as a list of
 * one, a fee written as text as a number); a value that cannot be read so is left out, and
 * fields the chart does not know are kept as they are.
 */
export function readChartEntry(raw: Record<string, unknown>): StoredChartEntry {
  const entry: Record<string, unknown> = { ...raw };
  const put = (field: string, value: unknown) => {
    if (value === undefined || value === null) delete entry[field];
    else entry[field] = value;
  };
  for (const field of TEXT_FIELDS) if (field in raw) put(field, readText(raw[field]));
  for (const field of LIST_FIELDS) if (field in raw) put(field, readTextList(raw[field]));
  for (const field of NUMBER_FIELDS) if (field in raw) put(field, readNumber(raw[field]));
  return entry as StoredChartEntry;
}

/**
 * A stored chart: a map of tooth keys to entries. Nothing stored is an empty chart; an entry
 * that is not an object marks nothing. Null when the value is not a map at all.
 */
export function readChartMap(value: unknown): Record<string, StoredChartEntry> | null {
  if (value === null || value === undefined) return {};
  if (!isPlainObject(value)) return null;
  const chart: Record<string, StoredChartEntry> = {};
  for (const [key, entry] of Object.entries(value)) {
    if (isPlainObject(entry)) chart[key] = readChartEntry(entry);
  }
  return chart;
}
