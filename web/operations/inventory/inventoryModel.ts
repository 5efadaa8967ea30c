import { stockStatus } from './stockStatus';

export const GENERAL_ITEM_CATEGORIES = [
  'Consumables',
  'Dental Materials',
  'PPE',
  'Instruments',
  'Equipment',
  'Other',
] as const;
export const MEDICATION_FORMS = [
  'Tablet',
  'Capsule',
  'Syrup',
  'Injection',
  'Ointment',
  'Drops',
  'Other',
] as const;
export const DISPENSING_UNITS = ['Tablet', 'Capsule', 'ml', 'mg', 'Piece', 'Other'] as const;
export const PACK_UNITS = ['Strip', 'Box', 'Bottle', 'Vial', 'Other'] as const;
export const DRUG_SCHEDULES = ['OTC', 'Schedule H', 'Schedule H1', 'Schedule X', 'Other'] as const;

export const MOVEMENT_LABELS: Record<string, string> = {
  created: 'Added',
  restocked: 'Restocked',
  used: 'Used',
  adjusted: 'Adjusted',
  deleted: 'Removed',
};

export type ItemKind = 'general' | 'medication';

export interface InventoryItem {
  id: string;
  clinic_id?: string;
  kind: ItemKind | string;
  name: string;
  category: string | null;
  unit: string | null;
  quantity: number;
  reorder_level: number;
  price_per_unit: number;
  batch_no: string | null;
  expiry_date: string | null;
  vendor_id: string | null;
  generic_name: string | null;
  strength: string | null;
  form: string | null;
  dispensing_unit: string | null;
  units_per_pack: number | null;
  pack_unit: string | null;
  schedule: string | null;
  created_at: string;
  updated_at: string | null;
}

export interface InventoryMovement {
  id: string;
  item_id: string | null;
  item_name: string;
  change_type: string;
  quantity_delta: number;
  note: string | null;
  patient_id: string | null;
  patient_name: string | null;
  created_at: string;
}

export interface VendorOption {
  id: string;
  name: string;
}

export interface StockFilters {
  search: string;
  category: string;
  status: string;
}

/** The tab's items that pass the category and status filters and the search. */
export function filterItems(
  items: readonly InventoryItem[],
  filters: StockFilters,
  now: number = Date.now(),
): InventoryItem[] {
  const search = filters.search.toLowerCase();
  return items.filter((item) => {
    if (filters.category !== 'All' && item.category !== filters.category) return false;
    if (filters.status !== 'All' && stockStatus(item, now).label !== filters.status) return false;
    if (!search) return true;
    return [item.name, item.generic_name, item.category].some((field) =>
      (field ?? '').toLowerCase().includes(search),
    );
  });
}

/** The items' count, with its unit when it has one: "12 Tablet". */
export function stockText(item: InventoryItem): string {
  const unit = item.dispensing_unit || item.unit;
  return unit ? `${item.quantity} ${unit}` : String(item.quantity);
}

/** Movements made within the window whose item is one of `itemIds`. */
export function recentMovementCount(
  movements: readonly InventoryMovement[],
  itemIds: ReadonlySet<string>,
  windowDays: number,
  now: number = Date.now(),
): number {
  const since = now - windowDays * 86_400_000;
  return movements.filter(
    (m) => m.item_id !== null && itemIds.has(m.item_id) && Date.parse(m.created_at) >= since,
  ).length;
}

/** "3 items", "1 item": a count with its noun. */
export function counted(count: number, noun: string): string {
  return `${count} ${noun}${count === 1 ? '' : 's'}`;
}
