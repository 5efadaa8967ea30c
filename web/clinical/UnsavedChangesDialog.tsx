import { WarningDialog } from './WarningDialog';

export interface UnsavedChangesDialogProps {
  open: boolean;
  saving: boolean;
  onSaveAndExit(): void;
  onDontSave(): void;
  onCancel(): void;
}

/** Asks what to do with unsaved changes before leaving the case paper. */
export function UnsavedChangesDialog({
  open,
  saving,
  onSaveAndExit,
  onDontSave,
  onCancel,
}: UnsavedChangesDialogProps) {
  if (!open) return null;
  return (
    <WarningDialog
      titleId="unsaved-title"
      title="Unsaved changes"
      tone="amber"
      onDismiss={onCancel}
    >
      <p className="mt-2 text-sm text-ink-muted dark:text-slate-400">
        You have unsaved changes in this case paper. What would you like to do?
      </p>
      <div className="mt-5 flex flex-col gap-2">
        <button
          type="button"
          disabled={saving}
          onClick={onSaveAndExit}
          className="rounded-lg bg-brand-600 px-4 py-2 text-sm font-semibold text-white hover:bg-brand-700 disabled:opacity-60"
        >
          {saving ? 'Saving...' : 'Save & Exit'}
        </button>
        <button
          type="button"
          disabled={saving}
          onClick={onDontSave}
          className="rounded-lg border border-red-200 px-4 py-2 text-sm font-semibold text-red-600 hover:bg-red-50 disabled:opacity-60 dark:border-red-900 dark:hover:bg-red-950"
        >
          Don't Save
        </button>
        <button
          type="button"
          disabled={saving}
          onClick={onCancel}
          className="rounded-lg px-4 py-2 text-sm font-medium text-ink-muted hover:bg-gray-100 disabled:opacity-60 dark:hover:bg-slate-800"
        >
          Cancel
        </button>
      </div>
    </WarningDialog>
  );
}
