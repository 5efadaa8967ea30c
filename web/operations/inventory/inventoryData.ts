import { backendClient } from '../../foundation/backend/backendClient';
import type { BackendError } from '../../foundation/backend/types';
import type { PatientMatch } from '../patientSearch';
import type { InventoryItem, InventoryMovement, ItemKind, VendorOption } from './inventoryModel';
import { itemColumns, type ItemForm } from './itemForm';
import { decimalOrZero } from './stockStatus';

export interface InventoryLists {
  items: InventoryItem[];
  movements: InventoryMovement[];
  vendors: VendorOption[];
}

/** The page's three lists, as the backend returns them for the signed-in user. */
export async function loadInventory(): Promise<InventoryLists> {
  const [items, movements, vendors] = await Promise.all([
    backendClient.from<InventoryItem>('inventory_items').select('*').order('name'),
    backendClient
      .from<InventoryMovement>('inventory_movements')
      .select('*')
      .order('created_at', { ascending: false })
      .limit(200),
    backendClient.from<VendorOption>('vendors').select('id, name').order('name'),
  ]);
  return { items: items.data ?? [], movements: movements.data ?? [], vendors: vendors.data ?? [] };
}

export interface MovementLog {
  itemName: string;
  changeType: string;
  delta: number;
  note: string | null;
  itemId: string | null;
  patient: PatientMatch | null;
}

/** Logs one change of stock; a failed insert leaves the change without its log row. */
export async function logInventoryMovement(clinicId: string | null, log: MovementLog) {
  const { error } = await backendClient.from('inventory_movements').insert({
    clinic_id: clinicId,
    item_id: log.itemId,
    item_name: log.itemName,
    change_type: log.changeType,
    quantity_delta: log.delta,
    note: log.note,
    patient_id: log.patient?.id ?? null,
    patient_name: log.patient?.name ?? null,
  });
  if (error) console.error('The stock movement could not be logged:', error.message);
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

const SAVE_NOTES: Record<ItemKind, { added: string; edited: string }> = {
  general: { added: 'Item added', edited: 'Item edited' },
  medication: { added: 'Medication added', edited: 'Medication edited' },
};

/**
 * Saves an item. A new one is inserted with its count and logged as created; an edit writes
 * its other columns by id and moves its count by (typed less shown) through the backend, so a
 * change made meanwhile by someone else is kept.
 */
export async function saveItem(
  clinicId: string | null,
  kind: ItemKind,
  form: ItemForm,
  editing: InventoryItem | null,
): Promise<BackendError | null> {
  const columns = itemColumns(kind, form);
  const quantity = decimalOrZero(form.quantity);
  const notes = SAVE_NOTES[kind];
  if (!editing) {
    const { data, error } = await backendClient
      .from('inventory_items')
      .insert({ ...columns, quantity, clinic_id: clinicId })
      .select('id')
      .single();
    if (error) return error;
    await logInventoryMovement(clinicId, {
      itemName: form.name.trim(),
      changeType: 'created',
      delta: quantity,
      note: notes.added,
      itemId: typeof data?.id === 'string' ? data.id : null,
      patient: null,
    });
    return null;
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
    note: notes.edited,
    patient: null,
  });
}

/** Deletes an item and, once that succeeded, logs its removal. */
export async function deleteItem(
  clinicId: string | null,
  item: InventoryItem,
): Promise<BackendError | null> {
  const { error } = await backendClient.from('inventory_items').delete().eq('id', item.id);
  if (error) return error;
  await logInventoryMovement(clinicId, {
    itemName: item.name,
    changeType: 'deleted',
    delta: -Number(item.quantity ?? 0),
    note: 'Item removed',
    itemId: item.id,
    patient: null,
  });
  return null;
}
