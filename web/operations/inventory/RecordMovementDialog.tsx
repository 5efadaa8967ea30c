import { useState, type FormEvent } from 'react';
import { FormField } from '../../foundation/ui/FormField';
import { Modal } from '../../foundation/ui/Modal';
import { ModalForm } from '../../foundation/ui/ModalForm';
import { SubmitButton } from '../../foundation/ui/SubmitButton';
import { PatientPicker } from '../PatientPicker';
import type { PatientMatch } from '../patientSearch';
import { applyStockMovement } from './inventoryData';
import type { InventoryItem } from './inventoryModel';
import { movementDelta, numberBoxText } from './stockStatus';

type MovementType = 'used' | 'restock';

export function RecordMovementDialog({
  items,
  rootClinicId,
  onClose,
  onSaved,
}: {
  items: InventoryItem[];
  rootClinicId: string | null;
  onClose(): void;
  onSaved(): void;
}) {
  const [type, setType] = useState<MovementType>('used');
  const [itemId, setItemId] = useState('');
  const [quantity, setQuantity] = useState('');
  const [patient, setPatient] = useState<PatientMatch | null>(null);
  const [note, setNote] = useState('');
  const [error, setError] = useState('');
  const [saving, setSaving] = useState(false);
  const sorted = [...items].sort((a, b) => a.name.localeCompare(b.name));

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!itemId) {
      setError('Select an item.');
      return;
    }
    const delta = movementDelta(type, quantity);
    if (delta === null) {
      setError('Enter how many.');
      return;
    }
    setSaving(true);
    setError('');
    const failure = await applyStockMovement({
      itemId,
      delta,
      changeType: type === 'restock' ? 'restocked' : 'used',
      note: note.trim() || null,
      patient,
    });
    setSaving(false);
    if (failure) {
      setError(failure.message);
      return;
    }
    onSaved();
  };

  const typeButton = (value: MovementType, label: string) => (
    <button
      type="button"
      aria-pressed={type === value}
      onClick={() => setType(value)}
      className={`flex-1 rounded-lg border px-3 py-2 text-sm font-semibold ${
        type === value
          ? 'border-brand-700 bg-brand-50 text-brand-800'
          : 'border-gray-300 text-ink-muted dark:border-slate-700'
      }`}
    >
      {label}
    </button>
  );

  return (
    <Modal
      open
      onClose={onClose}
      title="Record stock movement"
      subtitle="Adjusts the item's stock count"
    >
      <ModalForm onSubmit={(event) => void submit(event)}>
        <div>
          <p className="mb-1.5 text-sm font-medium text-ink">Type</p>
          <div className="flex gap-2">
            {typeButton('used', 'Used / Out')}
            {typeButton('restock', 'Restock / In')}
          </div>
        </div>
        <FormField
          field={{
            label: 'Item *',
            value: itemId,
            onChange: setItemId,
            options: [
              { value: '', label: 'Select an item...' },
              ...sorted.map((item) => ({ value: item.id, label: item.name })),
            ],
          }}
        />
        <FormField
          field={{
            label: 'Quantity *',
            value: quantity,
            onChange: (value) => setQuantity(numberBoxText(value)),
            placeholder: 'How many',
          }}
        />
        <PatientPicker
          label="Patient (optional)"
          placeholder="Search by name or phone..."
          rootClinicId={rootClinicId}
          patient={patient}
          onChange={setPatient}
          search={{ minLength: 1, limit: 8, delayMs: 250 }}
        />
        <FormField
          field={{
            label: 'Note (optional)',
            value: note,
            onChange: setNote,
            placeholder: 'e.g. wastage, expired, opening stock...',
          }}
        />
        {error && (
          <p
            role="alert"
            className="rounded-lg border border-red-200 bg-red-50 px-3 py-2 text-sm text-red-700"
          >
            {error}
          </p>
        )}
        <SubmitButton busy={saving} label="Record movement" />
      </ModalForm>
    </Modal>
  );
}
