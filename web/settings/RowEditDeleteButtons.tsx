import { Pencil, Trash2 } from 'lucide-react';
import { usePermissions } from '../foundation/permissions/usePermissions';

const EDIT_CLASS = 'rounded p-1.5 text-gray-500 hover:bg-gray-100 hover:text-brand-700';

/** A master list row's Edit and Delete icon buttons, each shown only to staff allowed to use it. */
export function RowEditDeleteButtons({
  name,
  onEdit,
  onDelete,
  editClassName = EDIT_CLASS,
}: {
  /** The row's name, which the buttons' accessible names carry. */
  name: string;
  onEdit(): void;
  onDelete(): void;
  editClassName?: string;
}) {
  const { can } = usePermissions();
  return (
    <span className="flex gap-1">
      {can('staff', 'edit') && (
        <button
          type="button"
          aria-label={`Edit ${name}`}
          onClick={onEdit}
          className={editClassName}
        >
          <Pencil aria-hidden="true" className="h-4 w-4" />
        </button>
      )}
      {can('staff', 'delete') && (
        <button
          type="button"
          aria-label={`Delete ${name}`}
          onClick={onDelete}
          className="rounded p-1.5 text-gray-500 hover:bg-red-50 hover:text-red-600"
        >
          <Trash2 aria-hidden="true" className="h-4 w-4" />
        </button>
      )}
    </span>
  );
}
