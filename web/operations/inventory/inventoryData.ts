import { backendClient } from '../../foundation/backend/backendClient';
import type { BackendError, BackendResult } from '../../foundation/backend/types';
import type { PatientMatch } from '../patientSearch';
import type { InventoryItem, InventoryMovement, ItemKind, VendorOption } from './inventoryModel';
import { itemColumns, type ItemForm } from './itemForm';
import { decimalOrZero } from './stockStatus';

export interface InventoryLists {
  items: InventoryItem[];
  movements: InventoryMovement[];
  vendors: VendorOption[];
}

/** The page's three lists, as the backend returns them for the signed-in user; one failing fails all. */
export async function loadInventory(): Promise<BackendResult<InventoryLists>> {
  const [items, movements, vendors] = await Promise.all([
    backendClient.from<InventoryItem>('inventory_items').select('*').order('name'),
    backendClient
      .from<InventoryMovement>('inventory_movements')
      .select('*')
      .order('created_at', { ascending: false })
      .limit(200),
    backendClient.from<VendorOption>('vendors').select('id, name').order('name'),
  ]);
  const error = items.error ?? movements.error ?? vendors.error;
  if (error) return { data: null, error };
  return {
    data: { items: items.data ?? [], movements: movements.data ?? [], vendors: vendors.data ?? [] },
    error: null,
  };
}

export interface StockChange {
  itemId: string;
  delta: number;
  changeType: 'used' | 'restocked' | 'adjusted';
  note: string | null;
  patient: PatientMatch | null;
}

/** Moves an item's count on the backend, which floors it at 0 and logs the change made. */
export async function applyStockMovement(change: StockChange): Promise<BackendError | null> {
  const { error } = await backendClient.rpc('apply_stock_movement', {
    p_item_id: change.itemId,
    p_delta: change.delta,
    p_change_type: change.changeType,
    p_note: change.note,
    p_patient_id: change.patient?.id ?? null,
    p_patient_name: change.patient?.name ?? null,
  });
  return error;
}

const EDITED_NOTES: Record<ItemKind, string> = {
  general: 'Item edited',
  medication: 'Medication edited',
};

/**
 * Saves an item. A new one is inserted with its count (the backend logs it as created); an
 * edit writes its other columns by id and moves its count by (typed less shown) through the
 * backend, so a change made meanwhile by someone else is kept.
 */
export async function saveItem(
  clinicId: string | null,
  kind: ItemKind,
  form: ItemForm,
  editing: InventoryItem | null,
): Promise<BackendError | null> {
  const columns = itemColumns(kind, form);
  const quantity = decimalOrZero(form.quantity);
  if (!editing) {
    const { error } = await backendClient
      .from('inventory_items')
      .insert({ ...columns, quantity, clinic_id: clinicId })
      .select('id')
      .single();
    return error;
  }
  const { error } = await backendClient
    .from('inventory_items')
    .update(columns)
    .eq('id', editing.id);
  if (error) return error;
  return applyStockMovement({
    itemId: editing.id,
    delta: quantity - Number(editing.quantity ?? 0),
    changeType: 'adjusted',
    note: EDITED_NOTES[kind],
    patient: null,
  });
}

/** Deletes an item; the backend logs its removal with it. */
export async function deleteItem(item: InventoryItem): Promise<BackendError | null> {
  const { error } = await backendClient.from('inventory_items').delete().eq('id', item.id);
  return error;
}
