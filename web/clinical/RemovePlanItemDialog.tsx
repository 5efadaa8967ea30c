import type { TreatmentPlanItem } from './treatmentPlan';
import { WarningDialog } from './WarningDialog';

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
  return (
    <WarningDialog
      titleId="remove-plan-title"
      title="Remove this from the plan?"
      tone="red"
      onDismiss={onCancel}
    >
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
    </WarningDialog>
  );
}
