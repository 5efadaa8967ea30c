import {
  isEntryMap,
  isOlderTmjShape,
  readSoftTissueEntry,
  type RegionExamEntry,
  type RegionMap,
} from './regionExam';
import { readText, readTextList } from '../foundation/backend/storedValues';
import { NOTHING_UNREAD, readChart, withUnread, type UnreadChart } from './storedChart';
import type { ToothChartEntry } from './toothIdentity';

/** The part of a visit the workspace edits and compares. */
export interface CasePaperRecord {
  chiefComplaints: string[];
  medicalHistory: string[];
  dentalHistory: string[];
  allergies: string[];
  dentalChart: Record<string, ToothChartEntry>;
  softTissue: RegionMap;
  tmjData: RegionMap;
  clinicalNotes: string;
  nextVisit: string;
}

export type RecordField = keyof CasePaperRecord;

export const EMPTY_RECORD: CasePaperRecord = {
  chiefComplaints: [],
  medicalHistory: [],
  dentalHistory: [],
  allergies: [],
  dentalChart: {},
  softTissue: {},
  tmjData: {},
  clinicalNotes: '',
  nextVisit: 'Not specified',
};

/** The stored column of each record field. */
export const RECORD_COLUMNS: Record<RecordField, string> = {
  chiefComplaints: 'chief_complaints',
  medicalHistory: 'medical_history',
  dentalHistory: 'dental_history',
  allergies: 'allergies',
  dentalChart: 'dental_chart',
  softTissue: 'soft_tissue',
  tmjData: 'tmj',
  clinicalNotes: 'clinical_notes',
  nextVisit: 'next_visit',
};

const LIST_FIELDS = ['chiefComplaints', 'medicalHistory', 'dentalHistory', 'allergies'] as const;
const REGION_FIELDS = ['softTissue', 'tmjData'] as const;

/** The record as compared for unsaved changes: the nine fields' JSON text, in this order. */
export function recordSnapshot(record: CasePaperRecord): string {
  return JSON.stringify([
    record.chiefComplaints,
    record.medicalHistory,
    record.dentalHistory,
    record.allergies,
    record.dentalChart,
    record.softTissue,
    record.tmjData,
    record.clinicalNotes,
    record.nextVisit,
  ]);
}

export interface LoadedCasePaper {
  /** What the workspace shows and edits, older entries read the current way. */
  record: CasePaperRecord;
  /** The stored values before any conversion; the change snapshot is taken from them. */
  stored: CasePaperRecord;
  /**
   * Fields stored in a shape the workspace cannot read. They are shown empty, and are left
   * out of every update until the user changes them, so the stored value is never lost.
   */
  held: RecordField[];
  /** What of the stored chart cannot be drawn; a save puts it back. */
  unreadChart: UnreadChart;
  status: string;
  createdAt: string | null;
  updatedAt: string | null;
}

/** Reads a stored `case_papers` row. */
export function readCasePaperRow(row: Record<string, unknown>): LoadedCasePaper {
  const held: RecordField[] = [];
  const stored: CasePaperRecord = { ...EMPTY_RECORD };

  // A lone text or number reads as a list of one: nothing is lost, and a save writes a list.
  for (const field of LIST_FIELDS) {
    const list = readTextList(row[RECORD_COLUMNS[field]]);
    if (list) stored[field] = list;
    else held.push(field);
  }
  // A chart that is no map at all is held whole; within a map, what cannot be drawn is kept
  // aside and put back on save.
  const chart = readChart(row.dental_chart);
  if (chart) stored.dentalChart = chart.chart;
  else held.push('dentalChart');
  for (const field of REGION_FIELDS) {
    const value = row[RECORD_COLUMNS[field]];
    if (value === null || value === undefined) continue;
    if (isEntryMap(value) && !(field === 'tmjData' && isOlderTmjShape(value))) {
      stored[field] = value as RegionMap;
    } else {
      held.push(field);
    }
  }
  stored.clinicalNotes = readText(row.clinical_notes) ?? '';
  stored.nextVisit = readText(row.next_visit) || EMPTY_RECORD.nextVisit;

  const softTissue: RegionMap = {};
  for (const [key, entry] of Object.entries(stored.softTissue)) {
    softTissue[key] = readSoftTissueEntry(entry as RegionExamEntry);
  }

  return {
    record: { ...stored, softTissue },
    stored,
    held,
    unreadChart: chart?.unread ?? NOTHING_UNREAD,
    status: typeof row.status === 'string' && row.status ? row.status : 'in_progress',
    createdAt: typeof row.created_at === 'string' ? row.created_at : null,
    updatedAt: typeof row.updated_at === 'string' ? row.updated_at : null,
  };
}

/**
 * The record's columns for a write; held fields the user left as shown are not written, and
 * the chart carries back what of it could not be drawn.
 */
export function recordColumns(
  record: CasePaperRecord,
  held: readonly RecordField[],
  unreadChart: UnreadChart = NOTHING_UNREAD,
): Record<string, unknown> {
  const columns: Record<string, unknown> = {};
  for (const field of Object.keys(RECORD_COLUMNS) as RecordField[]) {
    const untouched =
      held.includes(field) && JSON.stringify(record[field]) === JSON.stringify(EMPTY_RECORD[field]);
    if (!untouched) columns[RECORD_COLUMNS[field]] = record[field];
  }
  if (columns.dental_chart) columns.dental_chart = withUnread(record.dentalChart, unreadChart);
  return columns;
}
