// Stock filtering per keystroke and the CSV export over 5,000 items, and drawing the codes of
// a 500-coupon batch against a campaign that already holds 5,000.
// Run: npx vitest bench --run web/operations/bench
import { bench, describe } from 'vitest';
import { drawBatchCodes } from '../coupons/couponCodes';
import { inventoryCsv } from '../inventory/inventoryCsv';
import { filterItems, type InventoryItem } from '../inventory/inventoryModel';

const CATEGORIES = ['Consumables', 'Dental Materials', 'PPE', 'Instruments', 'Equipment', 'Other'];
const items: InventoryItem[] = Array.from({ length: 5_000 }, (_, i) => ({
  id: `i${i}`,
  kind: 'general',
  name: `Item ${i} ${i % 7 ? 'gloves' : 'composite'}`,
  category: CATEGORIES[i % CATEGORIES.length],
  unit: 'box',
  quantity: i % 40,
  reorder_level: 10,
  price_per_unit: 12.5,
  batch_no: `B-${i}`,
  expiry_date: `2026-${String(1 + (i % 12)).padStart(2, '0')}-15`,
  vendor_id: null,
  generic_name: i % 3 ? null : 'Amoxicillin',
  strength: null,
  form: null,
  dispensing_unit: null,
  units_per_pack: null,
  pack_unit: null,
  schedule: null,
  created_at: '2025-01-01T00:00:00.000Z',
  updated_at: null,
}));
const held = drawBatchCodes('Privilege Card', [], 5_000);

describe('operations', () => {
  bench('filter 5,000 stock items for one keystroke', () => {
    filterItems(items, { search: 'compo', category: 'All', status: 'Low stock' });
  });
  bench('export 5,000 stock items as CSV', () => {
    inventoryCsv(items, 'general');
  });
  bench('draw a 500-coupon batch', () => {
    drawBatchCodes('Privilege Card', held, 500);
  });
});
