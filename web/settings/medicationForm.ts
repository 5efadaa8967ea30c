export const MEDICATION_CATEGORIES = [
  'General',
  'Antibiotics',
  'Analgesics',
  'Gastrointestinal',
  'Dental',
] as const;

export type MedicationCategory = (typeof MEDICATION_CATEGORIES)[number];

export interface MedicationRow {
  id: string;
  clinic_id: string | null;
  name: string;
  category: string | null;
  dosage: string | null;
  duration: string | null;
  default_qty: number | null;
  notes: string | null;
}

export interface MedicationForm {
  name: string;
  category: string;
  dosage: string;
  duration: string;
  defaultQty: string;
  notes: string;
}

export const EMPTY_MEDICATION_FORM: MedicationForm = {
  name: '',
  category: 'General',
  dosage: '',
  duration: '',
  defaultQty: '',
  notes: '',
};

export type MedicationColumns = Omit<MedicationRow, 'id' | 'clinic_id'>;

const blankToNull = (text: string) => (text.trim() === '' ? null : text.trim());

/**
 * The columns a form stores, or the reason it cannot be stored: a blank name stores nothing
 * (null without a reason); a negative or fractional quantity is refused.
 */
export function medicationColumns(
  form: MedicationForm,
): { columns: MedicationColumns; error: null } | { columns: null; error: string | null } {
  const name = form.name.trim();
  if (!name) return { columns: null, error: null };
  const quantityText = form.defaultQty.trim();
  const quantity = quantityText === '' ? null : Number(quantityText);
  let defaultQty: number | null = null;
  if (quantity !== null && Number.isFinite(quantity)) {
    if (quantity < 0) return { columns: null, error: 'The default quantity cannot be negative.' };
    if (!Number.isInteger(quantity))
      return { columns: null, error: 'The default quantity must be a whole number.' };
    defaultQty = quantity;
  }
  return {
    columns: {
      name,
      category: form.category,
      dosage: blankToNull(form.dosage),
      duration: blankToNull(form.duration),
      default_qty: defaultQty,
      notes: blankToNull(form.notes),
    },
    error: null,
  };
}

export function formFromMedication(row: MedicationRow): MedicationForm {
  return {
    name: row.name,
    category: row.category ?? 'General',
    dosage: row.dosage ?? '',
    duration: row.duration ?? '',
    defaultQty:
      row.default_qty === null || row.default_qty === undefined ? '' : String(row.default_qty),
    notes: row.notes ?? '',
  };
}

export interface MedicationGroup {
  category: MedicationCategory;
  rows: MedicationRow[];
}

/** The drugs that match the search and the filter, by category in the fixed order. */
export function groupMedications(
  rows: readonly MedicationRow[],
  search: string,
  filter: string,
): MedicationGroup[] {
  const needle = search.toLowerCase();
  const matching = rows.filter(
    (row) =>
      row.name.toLowerCase().includes(needle) && (filter === 'All' || row.category === filter),
  );
  return MEDICATION_CATEGORIES.map((category) => ({
    category,
    rows: matching.filter((row) => row.category === category),
  })).filter((group) => group.rows.length > 0);
}

export interface PrescriptionSetItem {
  medication_id: string;
  name: string;
  dosage: string;
  duration: string;
}

export interface PrescriptionSetRow {
  id: string;
  clinic_id: string | null;
  name: string;
  items: PrescriptionSetItem[] | null;
}

/** Ticks a drug into the set, at the end, or takes it out. */
export function toggleSetItem(
  items: readonly PrescriptionSetItem[],
  drug: MedicationRow,
  ticked: boolean,
): PrescriptionSetItem[] {
  const rest = items.filter((item) => item.medication_id !== drug.id);
  if (!ticked) return rest;
  return [
    ...rest,
    {
      medication_id: drug.id,
      name: drug.name,
      dosage: drug.dosage ?? '',
      duration: drug.duration ?? '',
    },
  ];
}

export function setItemLine(item: PrescriptionSetItem): string {
  return [item.name, item.dosage, item.duration].filter((part) => part !== '').join(' · ');
}
