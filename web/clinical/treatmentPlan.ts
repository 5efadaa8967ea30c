/** The visit's treatment plan, read off the chart, soft-tissue and jaw-joint entries. */
import type { CasePaperRecord } from './casePaperRecord';
import { SOFT_TISSUE_REGIONS, TMJ_SIDES, type RegionExamEntry } from './regionExam';
import type { ToothChartEntry } from './toothIdentity';

export type PlanSource = 'tooth' | 'soft_tissue' | 'tmj';
export type PlanStatus = 'planned' | 'in_progress' | 'completed';

export interface TreatmentPlanItem {
  /** The source, a colon and the entry's key (the key may hold colons of its own). */
  id: string;
  source: PlanSource;
  label: string;
  subLabel?: string;
  diagnosis?: string;
  procedure: string;
  procedureFee?: number;
  procedureQty: number;
  planStatus: PlanStatus;
}

export const PLAN_STATUSES: readonly {
  status: PlanStatus;
  column: string;
  move: string;
  choice: string;
}[] = [
  { status: 'planned', column: 'Planned', move: 'Planned', choice: 'Planned' },
  { status: 'in_progress', column: 'In Progress', move: 'In Progress', choice: 'In Progress' },
  { status: 'completed', column: 'Completed', move: 'Complete', choice: 'Completed' },
];

type PlanMaps = Pick<CasePaperRecord, 'dentalChart' | 'softTissue' | 'tmjData'>;
type PlanEntry = ToothChartEntry | RegionExamEntry;

const MAP_OF: Record<PlanSource, keyof PlanMaps> = {
  tooth: 'dentalChart',
  soft_tissue: 'softTissue',
  tmj: 'tmjData',
};

function planStatusOf(value: unknown): PlanStatus {
  return value === 'in_progress' || value === 'completed' ? value : 'planned';
}

function text(value: unknown): string | undefined {
  return typeof value === 'string' && value ? value : undefined;
}

function baseItem(source: PlanSource, key: string, entry: PlanEntry) {
  return {
    id: `${source}:${key}`,
    source,
    procedure: entry.procedure as string,
    procedureFee: typeof entry.procedureFee === 'number' ? entry.procedureFee : undefined,
    procedureQty:
      typeof entry.procedureQty === 'number' && entry.procedureQty > 0 ? entry.procedureQty : 1,
    planStatus: planStatusOf(entry.planStatus),
  };
}

/** One item per entry with a procedure: teeth, then regions, then sides, each in map order. */
export function buildPlanItems(maps: PlanMaps): TreatmentPlanItem[] {
  const items: TreatmentPlanItem[] = [];
  for (const [key, entry] of Object.entries(maps.dentalChart)) {
    if (!text(entry.procedure)) continue;
    const conditions = Array.isArray(entry.conditions) ? entry.conditions : [];
    items.push({
      ...baseItem('tooth', key, entry),
      label: text(entry.toothLabel) ? `#${entry.toothLabel}` : 'Tooth',
      subLabel: text(entry.toothName),
      diagnosis: conditions.length ? conditions.join(', ') : text(entry.diagnosis),
    });
  }
  for (const [key, entry] of Object.entries(maps.softTissue)) {
    if (!text(entry.procedure)) continue;
    items.push({
      ...baseItem('soft_tissue', key, entry),
      label: SOFT_TISSUE_REGIONS.find((region) => region.key === key)?.label ?? key,
      diagnosis: text(entry.diagnosis),
    });
  }
  for (const [key, entry] of Object.entries(maps.tmjData)) {
    if (!text(entry.procedure)) continue;
    items.push({
      ...baseItem('tmj', key, entry),
      label: TMJ_SIDES.find((side) => side.key === key)?.label ?? 'TMJ',
      diagnosis: text(entry.diagnosis),
    });
  }
  return items;
}

/** The source and key of an item id: the part before the first colon, and the rest. */
export function parsePlanItemId(id: string): { source: PlanSource; key: string } | null {
  const colon = id.indexOf(':');
  if (colon < 0) return null;
  const source = id.slice(0, colon);
  if (source !== 'tooth' && source !== 'soft_tissue' && source !== 'tmj') return null;
  return { source, key: id.slice(colon + 1) };
}

/** Fee times quantity; no fee counts as 0. */
export function lineTotal(item: Pick<TreatmentPlanItem, 'procedureFee' | 'procedureQty'>): number {
  return (item.procedureFee ?? 0) * (item.procedureQty || 1);
}

export function planTotal(items: readonly TreatmentPlanItem[]): number {
  return items.reduce((sum, item) => sum + lineTotal(item), 0);
}

/** "₹" and the amount in the browser's own digit grouping. */
export function formatPlanAmount(amount: number): string {
  return `₹${amount.toLocaleString()}`;
}

export function countLabel(count: number): string {
  return `${count} ${count === 1 ? 'procedure' : 'procedures'}`;
}

function changeEntry<T extends PlanMaps>(
  record: T,
  item: Pick<TreatmentPlanItem, 'id'>,
  change: (entry: PlanEntry, source: PlanSource) => PlanEntry,
): T {
  const parsed = parsePlanItemId(item.id);
  if (!parsed) return record;
  const field = MAP_OF[parsed.source];
  const map = record[field] as Record<string, PlanEntry>;
  const entry = map[parsed.key];
  if (!entry) return record;
  return { ...record, [field]: { ...map, [parsed.key]: change(entry, parsed.source) } };
}

export function setPlanStatus<T extends PlanMaps>(
  record: T,
  item: Pick<TreatmentPlanItem, 'id'>,
  planStatus: PlanStatus,
): T {
  return changeEntry(record, item, (entry) => ({ ...entry, planStatus }));
}

export function setPlanQty<T extends PlanMaps>(
  record: T,
  item: Pick<TreatmentPlanItem, 'id'>,
  quantity: number,
): T {
  return changeEntry(record, item, (entry) => ({
    ...entry,
    procedureQty: Math.max(1, Math.floor(quantity)),
  }));
}

/**
 * Takes the item off the plan: the entry loses its procedure, fee, quantity and plan status;
 * a tooth also loses its drawn status, a region or side keeps its examination status.
 */
export function removePlanItem<T extends PlanMaps>(
  record: T,
  item: Pick<TreatmentPlanItem, 'id'>,
): T {
  return changeEntry(record, item, (entry, source) => {
    const next: Record<string, unknown> = { ...entry };
    delete next.procedure;
    delete next.procedureFee;
    delete next.procedureQty;
    delete next.planStatus;
    if (source === 'tooth') delete next.status;
    return next as PlanEntry;
  });
}

/** A priced item has a procedure and a fee above 0; the invoice bills every one of them. */
export function isPriced(item: TreatmentPlanItem): boolean {
  return Boolean(item.procedure) && (item.procedureFee ?? 0) > 0;
}

export function pricedItems(items: readonly TreatmentPlanItem[]): TreatmentPlanItem[] {
  return items.filter(isPriced);
}

/**
 * Whether the list holds a priced item that is completed now and was not completed (or not
 * there) in the list seen before. The first list seen (`previous` null) never counts.
 */
export function hasNewCompletion(
  previous: readonly TreatmentPlanItem[] | null,
  next: readonly TreatmentPlanItem[],
): boolean {
  if (previous === null) return false;
  const before = new Map(previous.map((item) => [item.id, item.planStatus]));
  return next.some(
    (item) =>
      item.planStatus === 'completed' && before.get(item.id) !== 'completed' && isPriced(item),
  );
}

/** The initials of a name: the first letter of its first two words, in capitals. */
export function initialsOf(name: string): string {
  return name
    .split(/\s+/)
    .filter(Boolean)
    .slice(0, 2)
    .map((word) => word[0].toUpperCase())
    .join('');
}

/** The visit's date as the plan shows it: "05 Mar 2025". */
export function planVisitDate(instant: string): string {
  const date = new Date(instant);
  if (Number.isNaN(date.getTime())) return '';
  return date.toLocaleDateString('en-GB', { day: '2-digit', month: 'short', year: 'numeric' });
}
