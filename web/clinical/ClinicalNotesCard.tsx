import { Undo2, WandSparkles } from 'lucide-react';
import { useState } from 'react';

export interface ClinicalNotesCardProps {
  notes: string;
  onChange(notes: string): void;
  /** The narrative "Draft" puts in place of the notes. */
  draft(): string;
}

const DRAFT_HINT =
  'This is a draft written from the record. Read it, correct anything that is not right, and it saves with the case paper like any other note.';

/** The visit's notes, with a draft written from the record and an undo of that draft. */
export function ClinicalNotesCard({ notes, onChange, draft }: ClinicalNotesCardProps) {
  const [kept, setKept] = useState<string | null>(null);
  const [hint, setHint] = useState(false);
  const small =
    'inline-flex items-center gap-1 rounded-lg border border-gray-300 px-2.5 py-1 text-xs font-medium hover:bg-gray-50 dark:border-slate-700 dark:hover:bg-slate-800';

  return (
    <section className="rounded-2xl border border-gray-200 bg-white p-4 dark:border-slate-800 dark:bg-slate-900">
      <div className="mb-2 flex items-center justify-between gap-2">
        <label htmlFor="clinical-notes" className="block text-base font-semibold">
          Clinical Notes
        </label>
        <div className="flex gap-2">
          {kept !== null && (
            <button
              type="button"
              className={small}
              onClick={() => {
                onChange(kept);
                setKept(null);
                setHint(false);
              }}
            >
              <Undo2 aria-hidden="true" className="h-3.5 w-3.5" />
              Undo
            </button>
          )}
          <button
            type="button"
            className={small}
            onClick={() => {
              setKept(notes);
              onChange(draft());
              setHint(true);
            }}
          >
            <WandSparkles aria-hidden="true" className="h-3.5 w-3.5" />
            Draft
          </button>
        </div>
      </div>
      <textarea
        id="clinical-notes"
        rows={9}
        value={notes}
        onChange={(event) => {
          onChange(event.target.value);
          setHint(false);
        }}
        placeholder="What you observed, what you told the patient, anything the next visit should know."
        className="w-full rounded-lg border border-gray-300 bg-white px-3 py-2 text-sm dark:border-slate-700 dark:bg-slate-950"
      />
      {hint && <p className="mt-2 text-xs text-brand-700 dark:text-brand-300">{DRAFT_HINT}</p>}
    </section>
  );
}
