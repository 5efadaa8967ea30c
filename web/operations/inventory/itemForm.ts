import {
  DISPENSING_UNITS,
  DRUG_SCHEDULES,
  MEDICATION_FORMS,
  PACK_UNITS,
  type InventoryItem,
  type ItemKind,
} from './inventoryModel';
import { decimalOrZero } from './stockStatus';

/** The fields of both item forms as typed; each kind uses its own. */
export interface ItemForm {
  name: string;
  category: string;
  quantity: string;
  unit: string;
  reorderLevel: string;
  price: string;
  batchNo: string;
  expiryDate: string;
  vendorId: string;
  genericName: string;
  strength: string;
  form: string;
  dispensingUnit: string;
  unitsPerPack: string;
  packUnit: string;
  schedule: string;
}

const COMMON = {
  quantity: '0',
  reorderLevel: '10',
  price: '0',
  batchNo: '',
  expiryDate: '',
  vendorId: '',
};

export const EMPTY_STOCK_ITEM_FORM: ItemForm = {
  ...COMMON,
  name: '',
  category: 'Consumables',
  unit: 'units',
  genericName: '',
  strength: '',
  form: 'Tablet',
  dispensingUnit: 'Tablet',
  unitsPerPack: '',
  packUnit: 'Strip',
  schedule: 'OTC',
};

export const EMPTY_MEDICATION_FORM: ItemForm = { ...EMPTY_STOCK_ITEM_FORM, unit: '' };

function text(value: string | null | undefined): string {
  return value ?? '';
}

export function formFromItem(item: InventoryItem): ItemForm {
  return {
    name: item.name,
    category: item.category ?? 'Consumables',
    quantity: String(item.quantity ?? 0),
    unit: item.unit ?? 'units',
    reorderLevel: String(item.reorder_level ?? 0),
    price: String(item.price_per_unit ?? 0),
    batchNo: text(item.batch_no),
    expiryDate: text(item.expiry_date),
    vendorId: text(item.vendor_id),
    genericName: text(item.generic_name),
    strength: text(item.strength),
    form: item.form ?? MEDICATION_FORMS[0],
    dispensingUnit: item.dispensing_unit ?? DISPENSING_UNITS[0],
    unitsPerPack: item.units_per_pack ? String(item.units_per_pack) : '',
    packUnit: item.pack_unit ?? PACK_UNITS[0],
    schedule: item.schedule ?? DRUG_SCHEDULES[0],
  };
}

function blankToNull(value: string): string | null {
  const trimmed = value.trim();
  return trimmed ? trimmed : null;
}

/** The columns a save of this kind writes, without the count (which moves on its own). */
export function itemColumns(kind: ItemKind, form: ItemForm): Record<string, unknown> {
  const shared = {
    kind,
    name: form.name.trim(),
    reorder_level: decimalOrZero(form.reorderLevel),
    price_per_unit: decimalOrZero(form.price),
    batch_no: blankToNull(form.batchNo),
    expiry_date: form.expiryDate || null,
    vendor_id: form.vendorId || null,
  };
  if (kind === 'general') {
    return { ...shared, category: form.category, unit: blankToNull(form.unit) };
  }
  const perPack = form.unitsPerPack.trim() ? Number.parseFloat(form.unitsPerPack) : NaN;
  const unitsPerPack = Number.isFinite(perPack) ? perPack : null;
  return {
    ...shared,
    generic_name: blankToNull(form.genericName),
    strength: blankToNull(form.strength),
    form: form.form,
    dispensing_unit: form.dispensingUnit,
    units_per_pack: unitsPerPack,
    pack_unit: unitsPerPack === null ? null : form.packUnit,
    schedule: form.schedule,
  };
}
