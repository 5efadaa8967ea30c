import { Spinner } from '../foundation/ui/Spinner';

/** The error line, "Cancel" and the save button that the drawer and vendor dialogs end with. */
export function DialogFooter({
  error,
  saving,
  saveLabel,
  onCancel,
}: {
  error: string | null;
  saving: boolean;
  saveLabel: string;
  onCancel(): void;
}) {
  return (
    <>
      {error && (
        <p role="alert" className="text-sm text-red-600">
          {error}
        </p>
      )}
      <div className="flex justify-end gap-2">
        <button
          type="button"
          onClick={onCancel}
          className="rounded-lg border border-gray-300 px-4 py-2 text-sm font-medium text-gray-700 hover:bg-gray-50"
        >
          Cancel
        </button>
        <button
          type="submit"
          disabled={saving}
          className="flex items-center gap-2 rounded-lg bg-brand-900 px-4 py-2 text-sm font-semibold text-white hover:bg-brand-800 disabled:cursor-not-allowed disabled:opacity-60"
        >
          {saving && <Spinner />}
          {saving ? 'Saving...' : saveLabel}
        </button>
      </div>
    </>
  );
}
