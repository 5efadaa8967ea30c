/** The soft-tissue regions and jaw-joint sides, and the entries recorded for them. */
import { isPlainObject } from '../foundation/backend/storedValues';

export const SOFT_TISSUE_REGIONS: readonly { key: string; label: string }[] = [
  { key: 'buccal_mucosa', label: 'Buccal Mucosa' },
  { key: 'floor_of_mouth', label: 'Floor of the Mouth' },
  { key: 'frenum', label: 'Frenum' },
  { key: 'gingiva', label: 'Gingiva' },
  { key: 'labial_mucosa', label: 'Labial Mucosa' },
  { key: 'palate', label: 'Palate' },
  { key: 'salivary_glands', label: 'Salivary Glands' },
  { key: 'tongue', label: 'Tongue' },
];

export const TMJ_SIDES: readonly { key: string; label: string }[] = [
  { key: 'left', label: 'Left TMJ' },
  { key: 'both', label: 'Both TMJ' },
  { key: 'right', label: 'Right TMJ' },
];

export type RegionStatus = 'normal' | 'inflamed' | 'observation';

export const REGION_STATUSES: readonly { status: RegionStatus; label: string; color: string }[] = [
  { status: 'normal', label: 'Normal', color: '#22c55e' },
  { status: 'inflamed', label: 'Inflamed', color: '#ef4444' },
  { status: 'observation', label: 'Observation', color: '#f59e0b' },
];

/** What is recorded for one region or side; every field optional. */
export interface RegionExamEntry {
  status?: string;
  diagnosis?: string;
  procedure?: string;
  procedureFee?: number;
  procedureQty?: number;
  notes?: string;
  planStatus?: 'planned' | 'in_progress' | 'completed';
  [other: string]: unknown;
}

export type RegionMap = Record<string, RegionExamEntry>;

/** The five values the examination panel edits. */
export interface RegionPanelValues {
  status: string;
  diagnosis: string;
  procedure: string;
  fee: number | null;
  notes: string;
}

export function panelValuesOf(entry: RegionExamEntry | null | undefined): RegionPanelValues {
  return {
    status: typeof entry?.status === 'string' ? entry.status : '',
    diagnosis: typeof entry?.diagnosis === 'string' ? entry.diagnosis : '',
    procedure: typeof entry?.procedure === 'string' ? entry.procedure : '',
    fee: typeof entry?.procedureFee === 'number' ? entry.procedureFee : null,
    notes: typeof entry?.notes === 'string' ? entry.notes : '',
  };
}

export function samePanelValues(a: RegionPanelValues, b: RegionPanelValues): boolean {
  return (
    a.status === b.status &&
    a.diagnosis === b.diagnosis &&
    a.procedure === b.procedure &&
    a.fee === b.fee &&
    a.notes === b.notes
  );
}

/**
 * The entry a save hands over: the stored entry's other fields (its quantity and plan status
 * among them) with the panel's values on top; a procedure without a plan status is planned.
 */
export function buildRegionEntry(
  stored: RegionExamEntry | null | undefined,
  values: RegionPanelValues,
): RegionExamEntry {
  const entry: RegionExamEntry = {
    ...(stored ?? {}),
    status: values.status,
    diagnosis: values.diagnosis,
    procedure: values.procedure,
    notes: values.notes,
  };
  if (values.fee === null) delete entry.procedureFee;
  else entry.procedureFee = values.fee;
  if (entry.procedure && !entry.planStatus) entry.planStatus = 'planned';
  return entry;
}

/** A map of entries: an object whose every value is an object. */
export function isEntryMap(value: unknown): value is Record<string, Record<string, unknown>> {
  return isPlainObject(value) && Object.values(value).every(isPlainObject);
}

/** An older soft-tissue entry kept its text in `finding`; it reads as the diagnosis. */
export function readSoftTissueEntry(entry: RegionExamEntry): RegionExamEntry {
  if (!entry.diagnosis && typeof entry.finding === 'string' && entry.finding) {
    return { ...entry, diagnosis: entry.finding };
  }
  return entry;
}

/** A stored `tmj` with a top-level "side" or "pain" is the older single-record form. */
export function isOlderTmjShape(value: unknown): boolean {
  return isPlainObject(value) && ('side' in value || 'pain' in value);
}

/** The card's border is darker once anything was recorded. */
export function isRegionExamined(entry: RegionExamEntry | null | undefined): boolean {
  return Boolean(entry?.status || entry?.diagnosis || entry?.procedure);
}

/** Picture addresses by region or side key. */
export function regionPictureUrl(key: string): string {
  return `/assets/regions/${key}.png`;
}

export const REGION_PICTURE_KEYS: readonly string[] = [
  ...SOFT_TISSUE_REGIONS.map((region) => region.key),
  ...TMJ_SIDES.map((side) => side.key),
];
