import { Minus, Pencil, Plus, Trash2 } from 'lucide-react';
import type { TreatmentPlanItem } from './treatmentPlan';

const iconButton =
  'inline-flex h-7 w-7 items-center justify-center rounded-md text-ink-muted hover:bg-gray-100 hover:text-ink dark:text-slate-400 dark:hover:bg-slate-800 dark:hover:text-slate-100';

/** The minus and plus buttons around a quantity, which never goes below 1. */
export function QtyStepper({
  item,
  onQtyChange,
}: {
  item: TreatmentPlanItem;
  onQtyChange(item: TreatmentPlanItem, quantity: number): void;
}) {
  return (
    <span className="inline-flex items-center gap-1">
      <button
        type="button"
        aria-label={`Less of ${item.procedure}`}
        className={`${iconButton} border border-gray-200 dark:border-slate-700`}
        onClick={() => onQtyChange(item, Math.max(1, item.procedureQty - 1))}
      >
        <Minus aria-hidden="true" className="h-3.5 w-3.5" />
      </button>
      <span className="w-6 text-center text-sm tabular-nums">{item.procedureQty}</span>
      <button
        type="button"
        aria-label={`More of ${item.procedure}`}
        className={`${iconButton} border border-gray-200 dark:border-slate-700`}
        onClick={() => onQtyChange(item, item.procedureQty + 1)}
      >
        <Plus aria-hidden="true" className="h-3.5 w-3.5" />
      </button>
    </span>
  );
}

/** "Edit" and "Delete" as icon buttons with these hover texts; nothing on a read-only visit. */
export function EditDeleteButtons({
  item,
  onEdit,
  onDelete,
}: {
  item: TreatmentPlanItem;
  onEdit: ((item: TreatmentPlanItem) => void) | null;
  onDelete: ((item: TreatmentPlanItem) => void) | null;
}) {
  if (!onEdit || !onDelete) return null;
  return (
    <span className="inline-flex items-center gap-0.5">
      <button
        type="button"
        title="Edit"
        aria-label="Edit"
        className={iconButton}
        onClick={() => onEdit(item)}
      >
        <Pencil aria-hidden="true" className="h-4 w-4" />
      </button>
      <button
        type="button"
        title="Delete"
        aria-label="Delete"
        className={`${iconButton} hover:text-red-600`}
        onClick={() => onDelete(item)}
      >
        <Trash2 aria-hidden="true" className="h-4 w-4" />
      </button>
    </span>
  );
}
