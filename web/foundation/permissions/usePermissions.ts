import { useCallback } from 'react';
import { useAuth } from '../auth/AuthProvider';
import { useSession } from '../auth/session';
import {
  emptyPermissions,
  isAllowed,
  type PermissionAction,
  type PermissionSet,
} from './permissionTables';

export interface Permissions {
  permissions: PermissionSet;
  /** True while the rights of the signed-in user are being read. */
  loading: boolean;
  /** True when the rights could not be read: everything is denied, but not for want of rights. */
  failed: boolean;
  /** Reads the rights again, after a failed read. */
  retry(): void;
  can(module: string, action: PermissionAction): boolean;
}

const NO_RIGHTS = emptyPermissions();

/**
 * The signed-in user's rights, from the session's read of their `staff_permissions` rows: a
 * missing row denies, and the owner (role admin) passes every check. While the rights load
 * only the owner passes.
 */
export function usePermissions(): Permissions {
  const { user, role, loading: authLoading } = useAuth();
  const session = useSession();
  const mine = user !== null && session.userId === user.id ? session : null;
  const permissions = mine?.facts?.permissions ?? NO_RIGHTS;
  const can = useCallback(
    (module: string, action: PermissionAction) => isAllowed(role, permissions, module, action),
    [role, permissions],
  );
  return {
    permissions,
    loading: authLoading || (user !== null && !mine?.facts && !mine?.error) || !!mine?.reading,
    failed: !!mine?.error && !mine.reading,
    retry: session.retry,
    can,
  };
}
