import { AlertTriangle } from 'lucide-react';
import { createPortal } from 'react-dom';
import type { TreatmentPlanItem } from './treatmentPlan';

export interface RemovePlanItemDialogProps {
  item: TreatmentPlanItem | null;
  onConfirm(): void;
  onCancel(): void;
}

/** Asks before a procedure is taken off the plan. */
export function RemovePlanItemDialog({ item, onConfirm, onCancel }: RemovePlanItemDialogProps) {
  if (!item) return null;
  const place =
    item.source === 'tooth' ? `on tooth ${item.label.replace(/^#/, '')}` : `on ${item.label}`;
  return createPortal(
    <div className="fixed inset-0 z-[55] flex items-center justify-center p-4">
      <div className="absolute inset-0 bg-black/50" />
      <div
        role="alertdialog"
        aria-modal="true"
        aria-labelledby="remove-plan-title"
        className="relative w-full max-w-sm rounded-2xl bg-white p-6 text-center shadow-xl dark:bg-slate-900 dark:text-slate-100"
      >
        <span className="mx-auto mb-3 flex h-12 w-12 items-center justify-center rounded-full bg-red-100 dark:bg-red-950">
          <AlertTriangle aria-hidden="true" className="h-6 w-6 text-red-600" />
        </span>
        <h2 id="remove-plan-title" className="text-lg font-semibold">
          Remove this from the plan?
        </h2>
        <p className="mt-2 text-sm text-ink-muted dark:text-slate-400">
          <strong className="text-ink dark:text-slate-100">{item.procedure}</strong> {place} will be
          taken off the treatment plan.
        </p>
        <div className="mt-5 flex gap-2">
          <button
            type="button"
            onClick={onCancel}
            className="flex-1 rounded-lg border border-gray-300 px-4 py-2 text-sm font-medium hover:bg-gray-50 dark:border-slate-700 dark:hover:bg-slate-800"
          >
            Cancel
          </button>
          <button
            type="button"
            onClick={onConfirm}
            className="flex-1 rounded-lg bg-red-600 px-4 py-2 text-sm font-semibold text-white hover:bg-red-700"
          >
            Remove
          </button>
        </div>
      </div>
    </div>,
    document.body,
  );
}
