import { useState, type FormEvent } from 'react';
import { Modal } from '../foundation/ui/Modal';
import { ErrorBox, DIALOG_INPUT_CLASS } from './SettingsCard';
import {
  MEDICATION_CATEGORIES,
  medicationColumns,
  type MedicationColumns,
  type MedicationForm,
} from './medicationForm';

interface MedicationDialogProps {
  title: string;
  submitLabel: string;
  initial: MedicationForm;
  error: string | null;
  onClose(): void;
  /** Stores the columns; answers whether the dialog may close. */
  onSubmit(columns: MedicationColumns): Promise<void>;
  onError(message: string): void;
}

/** The add and edit form of a catalogue drug; opened anew (by key) for each use. */
export function MedicationDialog({
  title,
  submitLabel,
  initial,
  error,
  onClose,
  onSubmit,
  onError,
}: MedicationDialogProps) {
  const [form, setForm] = useState(initial);
  const set = (changes: Partial<MedicationForm>) =>
    setForm((current) => ({ ...current, ...changes }));

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const result = medicationColumns(form);
    if (result.error) return onError(result.error);
    if (!result.columns) return;
    await onSubmit(result.columns);
  };

  const text = (label: string, key: keyof MedicationForm, placeholder: string, type = 'text') => (
    <label className="flex flex-col gap-1.5 text-sm font-medium text-ink">
      {label}
      <input
        type={type}
        value={form[key]}
        placeholder={placeholder}
        min={type === 'number' ? 0 : undefined}
        step={type === 'number' ? 1 : undefined}
        onChange={(event) => set({ [key]: event.target.value })}
        className={DIALOG_INPUT_CLASS}
      />
    </label>
  );

  return (
    <Modal open onClose={onClose} title={title}>
      <form onSubmit={(event) => void submit(event)} className="flex flex-col gap-4">
        {text('Medicine Name', 'name', 'e.g. Amoxicillin')}
        <label className="flex flex-col gap-1.5 text-sm font-medium text-ink">
          Category
          <select
            value={form.category}
            onChange={(event) => set({ category: event.target.value })}
            className={DIALOG_INPUT_CLASS}
          >
            {MEDICATION_CATEGORIES.map((category) => (
              <option key={category} value={category}>
                {category}
              </option>
            ))}
          </select>
        </label>
        <div className="grid grid-cols-2 gap-4">
          {text('Dosage', 'dosage', '1-0-1')}
          {text('Duration', 'duration', '5 days')}
        </div>
        {text('Default Qty', 'defaultQty', '10', 'number')}
        <label className="flex flex-col gap-1.5 text-sm font-medium text-ink">
          Notes / Instructions
          <textarea
            rows={3}
            value={form.notes}
            placeholder="Special instructions..."
            onChange={(event) => set({ notes: event.target.value })}
            className={DIALOG_INPUT_CLASS}
          />
        </label>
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
            className="rounded-lg bg-accent-700 px-4 py-2 text-sm font-semibold text-white hover:bg-accent-800"
          >
            {submitLabel}
          </button>
        </div>
      </form>
    </Modal>
  );
}
