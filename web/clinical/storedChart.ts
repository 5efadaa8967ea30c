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
 * What a stored chart holds that the chart cannot draw, exactly as stored: entries that are no
 * entry at all, and fields of drawn entries whose value is of another shape. A save puts them
 * back, so another program's values are never dropped.
 */
export interface UnreadChart {
  entries: Record<string, unknown>;
  fields: Record<string, Record<string, unknown>>;
}

export const NOTHING_UNREAD: UnreadChart = { entries: {}, fields: {} };

/** A value the chart has no use for either way: nothing at all, or an empty text. */
const isBlank = (value: unknown) => value === null || value === undefined || value === '';

function readEntry(raw: Record<string, unknown>) {
  const entry: Record<string, unknown> = { ...raw };
  const unread: Record<string, unknown> = {};
  const put = (field: string, value: unknown) => {
    if (value === undefined || value === null) {
      delete entry[field];
      if (!isBlank(raw[field])) unread[field] = raw[field];
    } else entry[field] = value;
  };
  for (const field of TEXT_FIELDS) if (field in raw) put(field, readText(raw[field]));
  for (const field of LIST_FIELDS) if (field in raw) put(field, readTextList(raw[field]));
  for (const field of NUMBER_FIELDS) if (field in raw) put(field, readNumber(raw[field]));
  return { entry: entry as StoredChartEntry, unread };
}

/**
 * One entry with each field the chart knows in its own shape (a lone condition as a list of
 * one, a fee written as text as a number); a value that cannot be read so is left out, and
 * fields the chart does not know are kept as they are.
 */
export function readChartEntry(raw: Record<string, unknown>): StoredChartEntry {
  return readEntry(raw).entry;
}

/**
 * A stored chart: a map of tooth keys to entries, and what of it cannot be drawn. Nothing
 * stored is an empty chart. Null when the value is not a map at all.
 */
export function readChart(
  value: unknown,
): { chart: Record<string, StoredChartEntry>; unread: UnreadChart } | null {
  if (value === null || value === undefined) return { chart: {}, unread: NOTHING_UNREAD };
  if (!isPlainObject(value)) return null;
  const chart: Record<string, StoredChartEntry> = {};
  const unread: UnreadChart = { entries: {}, fields: {} };
  for (const [key, stored] of Object.entries(value)) {
    if (!isPlainObject(stored)) {
      unread.entries[key] = stored;
      continue;
    }
    const read = readEntry(stored);
    chart[key] = read.entry;
    if (Object.keys(read.unread).length) unread.fields[key] = read.unread;
  }
  return { chart, unread };
}

/** The entries of a stored chart the chart can draw; null when the value is not a map. */
export function readChartMap(value: unknown): Record<string, StoredChartEntry> | null {
  return readChart(value)?.chart ?? null;
}

/**
 * The chart to store: the entries as charted, with what could not be drawn put back. An
 * unread entry stays unless its tooth was charted anew; an unread field stays while its
 * entry does and the field was not given a value.
 */
export function withUnread(
  chart: Record<string, unknown>,
  unread: UnreadChart,
): Record<string, unknown> {
  const stored: Record<string, unknown> = { ...unread.entries, ...chart };
  for (const [key, fields] of Object.entries(unread.fields)) {
    const entry = chart[key];
    if (!isPlainObject(entry)) continue;
    const kept = { ...entry };
    for (const [field, value] of Object.entries(fields))
      if (kept[field] === undefined) kept[field] = value;
    stored[key] = kept;
  }
  return stored;
}

/** The parts that could not be drawn, one phrase each: "UR2", "UR3's procedure and fee". */
export function unreadParts(unread: UnreadChart): string[] {
  const tooth = (key: string) => key.replace(/^(adult|child):/, '');
  return [
    ...Object.keys(unread.entries).map((key) => `${tooth(key)}'s entry`),
    ...Object.entries(unread.fields).map(
      ([key, fields]) => `${tooth(key)}'s ${Object.keys(fields).join(', ')}`,
    ),
  ];
}
