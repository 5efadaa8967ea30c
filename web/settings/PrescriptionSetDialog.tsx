import { useState, type FormEvent } from 'react';
import { Modal } from '../foundation/ui/Modal';
import { Spinner } from '../foundation/ui/Spinner';
import { toggleSetItem, type MedicationRow, type PrescriptionSetItem } from './medicationForm';
import { ErrorBox, DIALOG_INPUT_CLASS } from './SettingsCard';

interface PrescriptionSetDialogProps {
  catalogue: readonly MedicationRow[];
  onClose(): void;
  /** Stores the set; answers false when it could not. */
  onSave(name: string, items: PrescriptionSetItem[]): Promise<boolean>;
}

/** A new named group of catalogue drugs, each with its own dosage and duration. */
export function PrescriptionSetDialog({ catalogue, onClose, onSave }: PrescriptionSetDialogProps) {
  const [name, setName] = useState('');
  const [items, setItems] = useState<PrescriptionSetItem[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!name.trim() || items.length === 0 || saving) return;
    setSaving(true);
    setError(null);
    const saved = await onSave(name.trim(), items);
    setSaving(false);
    if (!saved) setError('Could not save this set.');
  };

  const editItem = (id: string, changes: Partial<PrescriptionSetItem>) =>
    setItems((current) =>
      current.map((item) => (item.medication_id === id ? { ...item, ...changes } : item)),
    );

  return (
    <Modal open onClose={onClose} title="New prescription set">
      <form onSubmit={(event) => void submit(event)} className="flex flex-col gap-4">
        <label className="flex flex-col gap-1.5 text-sm font-medium text-ink">
          Set name
          <input
            value={name}
            placeholder="e.g. Post-extraction"
            onChange={(event) => setName(event.target.value)}
            className={DIALOG_INPUT_CLASS}
          />
        </label>
        <fieldset>
          <legend className="mb-1.5 text-sm font-medium text-ink">Medications</legend>
          <div className="max-h-48 overflow-y-auto rounded-lg border border-gray-200 p-2">
            {catalogue.map((drug) => (
              <label key={drug.id} className="flex items-center gap-2 px-1 py-1 text-sm text-ink">
                <input
                  type="checkbox"
                  checked={items.some((item) => item.medication_id === drug.id)}
                  onChange={(event) => setItems(toggleSetItem(items, drug, event.target.checked))}
                />
                {drug.name}
              </label>
            ))}
          </div>
        </fieldset>
        {items.map((item) => (
          <div key={item.medication_id} className="flex items-center gap-2">
            <span className="min-w-0 flex-1 truncate text-sm text-ink">{item.name}</span>
            <input
              aria-label={`${item.name} dosage`}
              value={item.dosage}
              placeholder="1-0-1"
              onChange={(event) => editItem(item.medication_id, { dosage: event.target.value })}
              className={`${DIALOG_INPUT_CLASS} w-24 py-1`}
            />
            <input
              aria-label={`${item.name} duration`}
              value={item.duration}
              placeholder="5 days"
              onChange={(event) => editItem(item.medication_id, { duration: event.target.value })}
              className={`${DIALOG_INPUT_CLASS} w-24 py-1`}
            />
          </div>
        ))}
        {error && <ErrorBox message={error} />}
        <div className="flex justify-end gap-2">
          <button
            type="button"
            onClick={onClose}
            className="rounded-lg border border-gray-300 px-4 py-2 text-sm text-ink hover:bg-gray-50"
          >
            Cancel
          </button>
          <button
            type="submit"
            disabled={saving || !name.trim() || items.length === 0}
            className="inline-flex items-center gap-2 rounded-lg bg-accent-700 px-4 py-2 text-sm font-semibold text-white hover:bg-accent-800 disabled:opacity-60"
          >
            {saving && <Spinner />}
            Save set
          </button>
        </div>
      </form>
    </Modal>
  );
}
