import { Check, Columns3 } from 'lucide-react';
import { useState } from 'react';
import { Modal } from '../foundation/ui/Modal';
import { DEFAULT_PATIENT_COLUMNS, PATIENT_COLUMNS, type PatientColumnKey } from './patientColumns';

export interface ColumnChooserProps {
  open: boolean;
  shown: readonly PatientColumnKey[];
  onApply(columns: PatientColumnKey[]): void;
  onClose(): void;
}

/** "Choose columns": a working copy of the shown columns, applied only by "Apply". */
export function ColumnChooser({ open, shown, onApply, onClose }: ColumnChooserProps) {
  return (
    <Modal
      closeOnBackdrop
      open={open}
      onClose={onClose}
      title="Choose columns"
      icon={<Columns3 aria-hidden="true" className="h-5 w-5" />}
    >
      {open && <ChooserBody shown={shown} onApply={onApply} onClose={onClose} />}
    </Modal>
  );
}

function ChooserBody({ shown, onApply, onClose }: Omit<ColumnChooserProps, 'open'>) {
  const [draft, setDraft] = useState<PatientColumnKey[]>(() => [...shown]);
  const toggle = (key: PatientColumnKey) =>
    setDraft((current) =>
      current.includes(key) ? current.filter((k) => k !== key) : [...current, key],
    );

  return (
    <div className="space-y-4">
      <p className="text-sm text-ink-muted">
        {draft.length} of {PATIENT_COLUMNS.length} showing
      </p>
      <ul className="divide-y divide-gray-100 rounded-xl border border-gray-200">
        {PATIENT_COLUMNS.map((column) => {
          const checked = column.alwaysOn || draft.includes(column.key);
          return (
            <li key={column.key}>
              <button
                type="button"
                role="checkbox"
                aria-checked={checked}
                disabled={column.alwaysOn}
                onClick={() => toggle(column.key)}
                className="flex w-full items-center gap-3 px-3 py-2.5 text-left text-sm text-ink hover:bg-gray-50 disabled:cursor-default disabled:hover:bg-transparent"
              >
                <span
                  className={`flex h-5 w-5 items-center justify-center rounded border ${
                    checked ? 'border-brand-600 bg-brand-600 text-white' : 'border-gray-300'
                  }`}
                >
                  {checked && <Check aria-hidden="true" className="h-3.5 w-3.5" />}
                </span>
                <span className="flex-1">{column.label}</span>
                {column.alwaysOn && (
                  <span className="rounded-full bg-gray-100 px-2 py-0.5 text-xs text-ink-muted">
                    Always On
                  </span>
                )}
              </button>
            </li>
          );
        })}
      </ul>
      <div className="flex items-center justify-between gap-2">
        <button
          type="button"
          onClick={() => setDraft([...DEFAULT_PATIENT_COLUMNS])}
          className="text-sm font-medium text-brand-700 hover:underline"
        >
          Reset to default
        </button>
        <div className="flex gap-2">
          <button
            type="button"
            onClick={onClose}
            className="rounded-lg border border-gray-300 px-4 py-2 text-sm font-medium text-ink hover:bg-gray-50"
          >
            Cancel
          </button>
          <button
            type="button"
            onClick={() => onApply(draft)}
            className="rounded-lg bg-brand-600 px-4 py-2 text-sm font-medium text-white hover:bg-brand-700"
          >
            Apply
          </button>
        </div>
      </div>
    </div>
  );
}
