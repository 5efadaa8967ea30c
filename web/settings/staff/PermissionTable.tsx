import {
  MODULE_ACTIONS,
  PERMISSION_MODULES,
  type PermissionAction,
  type PermissionModule,
  type PermissionSet,
} from '../../foundation/permissions/permissionTables';

const ACTIONS: readonly PermissionAction[] = ['read', 'write', 'edit', 'delete'];

function offered(module: PermissionModule, action: PermissionAction): boolean {
  return action === 'read' || (MODULE_ACTIONS[module] as readonly string[]).includes(action);
}

/** One tick box per module and action that exists; the others read "—". */
export function PermissionTable({
  permissions,
  onToggle,
}: {
  permissions: PermissionSet;
  onToggle(module: PermissionModule, action: PermissionAction): void;
}) {
  return (
    <div className="overflow-x-auto rounded-xl border border-gray-200 dark:border-slate-700">
      <table className="w-full text-sm">
        <thead className="bg-gray-50 text-xs text-ink-muted uppercase dark:bg-slate-800">
          <tr>
            <th className="px-3 py-2 text-left font-semibold">Module</th>
            {ACTIONS.map((action) => (
              <th key={action} className="px-2 py-2 text-center font-semibold">
                {action}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {PERMISSION_MODULES.map(({ key, label }) => (
            <tr key={key} className="border-t border-gray-100 dark:border-slate-800">
              <td className="px-3 py-2 text-ink dark:text-slate-100">{label}</td>
              {ACTIONS.map((action) => (
                <td key={action} className="px-2 py-2 text-center">
                  {offered(key, action) ? (
                    <input
                      type="checkbox"
                      aria-label={`${label} ${action}`}
                      checked={permissions[key][`can_${action}`]}
                      onChange={() => onToggle(key, action)}
                      className="h-4 w-4 accent-brand-700"
                    />
                  ) : (
                    <span className="text-gray-300 dark:text-slate-600">—</span>
                  )}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

/** The set with one flag flipped; the set itself is left alone. */
export function toggled(
  set: PermissionSet,
  module: PermissionModule,
  action: PermissionAction,
): PermissionSet {
  const flag = `can_${action}` as const;
  return { ...set, [module]: { ...set[module], [flag]: !set[module][flag] } };
}
