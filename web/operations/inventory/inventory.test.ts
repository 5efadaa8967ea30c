import { describe, expect, it } from 'vitest';
import { parseCsvRows } from '../../foundation/csv/csvText';
import { inventoryCsv } from './inventoryCsv';
import { filterItems, type InventoryItem } from './inventoryModel';
import { itemColumns, EMPTY_MEDICATION_FORM } from './itemForm';
import { daysUntil, movementDelta, stockStatus } from './stockStatus';

const JUNE_10 = Date.parse('2025-06-10T09:30:00Z');

function item(fields: Partial<InventoryItem>): InventoryItem {
  return {
    id: fields.name ?? 'x',
    kind: 'general',
    name: 'Gloves',
    category: 'Consumables',
    unit: 'box',
    quantity: 50,
    reorder_level: 10,
    price_per_unit: 0,
    batch_no: null,
    expiry_date: null,
    vendor_id: null,
    generic_name: null,
    strength: null,
    form: null,
    dispensing_unit: null,
    units_per_pack: null,
    pack_unit: null,
    schedule: null,
    created_at: '2025-01-01T00:00:00.000Z',
    updated_at: null,
    ...fields,
  };
}

describe('stockStatus on 10 June 2025', () => {
  it.each([
    [{ expiry_date: '2025-06-09' }, 'Expired'],
    [{ expiry_date: '2025-06-10' }, 'Expiring soon'],
    [{ expiry_date: '2025-07-10' }, 'Expiring soon'],
    [{ expiry_date: '2025-07-11' }, 'OK'],
    [{ expiry_date: '2025-07-11', quantity: 3 }, 'Low stock'],
    [{ quantity: 0, reorder_level: 0 }, 'OK'],
    [{ quantity: 10, reorder_level: 10 }, 'Low stock'],
    [{ quantity: 0, expiry_date: '2025-06-01' }, 'Expired'],
  ])('%o is %s', (fields, label) => {
    expect(stockStatus(item(fields), JUNE_10).label).toBe(label);
  });

  it('counts days to the expiry midnight UTC, rounded up', () => {
    expect(daysUntil('2025-06-10', JUNE_10)).toBe(-0);
    expect(daysUntil('2025-06-09', JUNE_10)).toBe(-1);
    expect(daysUntil('2025-06-11', JUNE_10)).toBe(1);
  });
});

describe('movements and saves', () => {
  it.each([
    ['used', '8', -8],
    ['restock', '2.5', 2.5],
    ['used', '0', null],
    ['used', '', null],
    ['restock', '-3', null],
  ] as const)('%s of "%s" asks for %s', (type, text, delta) => {
    expect(movementDelta(type, text)).toBe(delta);
  });

  it('stores no pack unit for a medicine without units per pack', () => {
    const columns = itemColumns('medication', {
      ...EMPTY_MEDICATION_FORM,
      name: ' Amox ',
      packUnit: 'Box',
    });
    expect(columns).toMatchObject({ name: 'Amox', units_per_pack: null, pack_unit: null });
    expect(columns).not.toHaveProperty('quantity');
    expect(columns).not.toHaveProperty('category');
  });

  it('searches names, generic names and categories', () => {
    const items = [
      item({ name: 'Augmentin', generic_name: 'Amoxicillin', kind: 'medication' }),
      item({ name: 'Composite', category: 'Dental Materials' }),
      item({ name: 'Bond', category: 'Dental Materials' }),
    ];
    const names = (search: string) =>
      filterItems(items, { search, category: 'All', status: 'All' }, JUNE_10).map((i) => i.name);
    expect(names('amox')).toEqual(['Augmentin']);
    expect(names('dental')).toEqual(['Composite', 'Bond']);
  });
});

describe('inventoryCsv', () => {
  it('writes a bare header and quoted, formula-guarded cells whatever the filters', () => {
    const text = inventoryCsv(
      [
        item({ name: 'Say "hi" #2' }),
        item({ name: '=HYPERLINK("x")', batch_no: '-5', expiry_date: '2025-06-01' }),
        item({ name: 'Pills', kind: 'medication' }),
      ],
      'general',
      JUNE_10,
    );
    const lines = text.split('\n');
    expect(lines[0]).toBe('Name,Category,Quantity,Unit,Reorder Level,Batch,Expiry,Status');
    expect(lines[1]).toBe(
      '"\'=HYPERLINK(""x"")","Consumables","50","box","10","-5","2025-06-01","Expired"',
    );
    expect(parseCsvRows(text)[2][0]).toBe('Say "hi" #2');
    expect(lines).toHaveLength(3);
  });
});
