import { buildCsv, type CsvCell } from '../../foundation/csv/csvText';
import type { InventoryItem, ItemKind } from './inventoryModel';
import { stockStatus } from './stockStatus';

const GENERAL_HEADER = [
  'Name',
  'Category',
  'Quantity',
  'Unit',
  'Reorder Level',
  'Batch',
  'Expiry',
  'Status',
];
const MEDICATION_HEADER = [
  'Name',
  'Generic',
  'Strength',
  'Form',
  'Quantity',
  'Unit',
  'Reorder Level',
  'Batch',
  'Expiry',
  'Status',
];

function row(item: InventoryItem, kind: ItemKind, now: number): CsvCell[] {
  const status = stockStatus(item, now).label;
  return kind === 'general'
    ? [
        item.name,
        item.category,
        item.quantity,
        item.unit,
        item.reorder_level,
        item.batch_no,
        item.expiry_date,
        status,
      ]
    : [
        item.name,
        item.generic_name,
        item.strength,
        item.form,
        item.quantity,
        item.dispensing_unit,
        item.reorder_level,
        item.batch_no,
        item.expiry_date,
        status,
      ];
}

export function inventoryCsvFileName(kind: ItemKind): string {
  return `${kind === 'general' ? 'general' : 'medications'}-inventory.csv`;
}

/**
 * Every item of the kind, in name order: a bare header line, then one quoted line per item
 * with formula-like cells guarded.
 */
export function inventoryCsv(
  items: readonly InventoryItem[],
  kind: ItemKind,
  now: number = Date.now(),
): string {
  const header = (kind === 'general' ? GENERAL_HEADER : MEDICATION_HEADER).join(',');
  const rows = items
    .filter((item) => item.kind === kind)
    .sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0))
    .map((item) => row(item, kind, now));
  return rows.length ? `${header}\n${buildCsv(rows)}` : header;
}
