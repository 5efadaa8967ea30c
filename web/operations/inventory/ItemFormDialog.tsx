import { useState, type FormEvent } from 'react';
import { FormField, type FieldDescriptor } from '../../foundation/ui/FormField';
import { Modal } from '../../foundation/ui/Modal';
import { ModalForm } from '../../foundation/ui/ModalForm';
import { SubmitButton } from '../../foundation/ui/SubmitButton';
import { saveItem } from './inventoryData';
import {
  DISPENSING_UNITS,
  DRUG_SCHEDULES,
  GENERAL_ITEM_CATEGORIES,
  MEDICATION_FORMS,
  PACK_UNITS,
  type InventoryItem,
  type ItemKind,
  type VendorOption,
} from './inventoryModel';
import {
  EMPTY_MEDICATION_FORM,
  EMPTY_STOCK_ITEM_FORM,
  formFromItem,
  type ItemForm,
} from './itemForm';
import { numberBoxText } from './stockStatus';

const options = (values: readonly string[]) => values.map((value) => ({ value, label: value }));

export function ItemFormDialog({
  kind,
  editing,
  clinicId,
  vendors,
  onClose,
  onSaved,
}: {
  kind: ItemKind;
  editing: InventoryItem | null;
  clinicId: string | null;
  vendors: VendorOption[];
  onClose(): void;
  onSaved(): void;
}) {
  const [form, setForm] = useState<ItemForm>(() =>
    editing
      ? formFromItem(editing)
      : kind === 'general'
        ? EMPTY_STOCK_ITEM_FORM
        : EMPTY_MEDICATION_FORM,
  );
  const [error, setError] = useState('');
  const [saving, setSaving] = useState(false);
  const general = kind === 'general';

  const text = (key: keyof ItemForm, label: string, extra: Partial<FieldDescriptor> = {}) => ({
    label,
    value: form[key],
    onChange: (value: string) => setForm((f) => ({ ...f, [key]: value })),
    ...extra,
  });
  const numeric = (key: keyof ItemForm, label: string, placeholder: string) => ({
    ...text(key, label, { placeholder }),
    onChange: (value: string) => setForm((f) => ({ ...f, [key]: numberBoxText(value) })),
  });
  const vendorField = text('vendorId', 'Vendor (optional)', {
    options: [
      { value: '', label: 'Unassigned' },
      ...vendors.map((v) => ({ value: v.id, label: v.name })),
    ],
  });

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!form.name.trim()) {
      setError(general ? 'Item name is required.' : 'Medicine name is required.');
      return;
    }
    setSaving(true);
    setError('');
    const failure = await saveItem(clinicId, kind, form, editing);
    setSaving(false);
    if (failure) {
      setError(failure.message);
      return;
    }
    onSaved();
  };

  const title = general
    ? editing
      ? 'Edit stock item'
      : 'Add stock item'
    : editing
      ? 'Edit medication'
      : 'Add medication';
  const unit = form.dispensingUnit;
  return (
    <Modal
      open
      onClose={onClose}
      title={title}
      subtitle={
        general
          ? 'General consumables, equipment and supplies'
          : 'Medicine stock, with batch and expiry'
      }
    >
      <ModalForm onSubmit={(event) => void submit(event)}>
        {general ? (
          <>
            <FormField
              field={text('name', 'Item Name', {
                required: true,
                placeholder: 'e.g. Composite Kit',
              })}
            />
            <FormField
              field={text('category', 'Category', { options: options(GENERAL_ITEM_CATEGORIES) })}
            />
            <div className="grid grid-cols-2 gap-3">
              <FormField field={numeric('quantity', 'Quantity', '0')} />
              <FormField field={text('unit', 'Unit', { placeholder: 'units' })} />
              <FormField field={numeric('reorderLevel', 'Reorder Level', '0')}>
                <p className="text-xs text-ink-muted">Warn at or below this stock</p>
              </FormField>
              <FormField field={numeric('price', 'Price / Unit', '0')} />
            </div>
          </>
        ) : (
          <>
            <FormField
              field={text('name', 'Brand / Medicine Name', {
                required: true,
                placeholder: 'e.g. Augmentin 625 Duo',
              })}
            />
            <FormField
              field={text('genericName', 'Generic Name (optional)', {
                placeholder: 'e.g. Amoxicillin + Clavulanic acid',
              })}
            />
            <div className="grid grid-cols-2 gap-3">
              <FormField field={text('strength', 'Strength', { placeholder: 'e.g. 625 mg' })} />
              <FormField field={text('form', 'Form', { options: options(MEDICATION_FORMS) })} />
              <FormField
                field={text('dispensingUnit', 'Dispensing Unit', {
                  options: options(DISPENSING_UNITS),
                })}
              >
                <p className="text-xs text-ink-muted">What you give out and deduct</p>
              </FormField>
              <FormField field={numeric('quantity', 'Quantity in Stock', '0')}>
                <p className="text-xs text-ink-muted">In {unit}</p>
              </FormField>
              <FormField field={numeric('unitsPerPack', 'Units per Pack (optional)', '10')}>
                <p className="text-xs text-ink-muted">e.g. 10 tablets/strip</p>
              </FormField>
              <FormField
                field={text('packUnit', 'Pack Unit (optional)', {
                  options: options(PACK_UNITS),
                  disabled: !form.unitsPerPack.trim(),
                })}
              />
              <FormField field={numeric('reorderLevel', 'Reorder Level', '0')}>
                <p className="text-xs text-ink-muted">In {unit}</p>
              </FormField>
              <FormField field={numeric('price', 'Price / Unit', '0')} />
            </div>
          </>
        )}
        <div className="grid grid-cols-2 gap-3">
          <FormField field={text('batchNo', 'Batch No. (optional)')} />
          <FormField field={text('expiryDate', 'Expiry Date (optional)', { type: 'date' })} />
        </div>
        {!general && (
          <FormField field={text('schedule', 'Schedule', { options: options(DRUG_SCHEDULES) })} />
        )}
        <FormField field={vendorField} />
        {error && (
          <p
            role="alert"
            className="rounded-lg border border-red-200 bg-red-50 px-3 py-2 text-sm text-red-700"
          >
            {error}
          </p>
        )}
        <SubmitButton
          busy={saving}
          label={editing ? 'Save Changes' : general ? 'Add item' : 'Add medication'}
        />
      </ModalForm>
    </Modal>
  );
}
