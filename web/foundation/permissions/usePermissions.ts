import { useCallback, useEffect, useMemo, useState } from 'react';
import { useAuth } from '../auth/AuthProvider';
import { backendClient } from '../backend/backendClient';
import {
  emptyPermissions,
  isAllowed,
  permissionsFromRows,
  type PermissionAction,
  type PermissionRow,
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

/**
 * The signed-in user's rights, from their `staff_permissions` rows: a missing row denies,
 * and the owner (role admin) passes every check. While the rights load only the owner passes.
 */
export function usePermissions(): Permissions {
  const { user, role, loading: authLoading, session } = useAuth();
  const userId = user?.id ?? null;
  // Read again with each new token, a sign-in over an ended session included (a suspension or
  // narrowed rights may be why it ended); the rights in hand stay until the new ones land.
  const token = session?.access_token ?? null;
  const [loaded, setLoaded] = useState<{
    userId: string;
    permissions: PermissionSet;
    failed: boolean;
  } | null>(null);
  const [attempt, setAttempt] = useState(0);

  useEffect(() => {
    if (!userId) return;
    let active = true;
    void readPermissions(userId).then((read) => {
      if (active) setLoaded({ userId, ...read });
    });
    return () => {
      active = false;
    };
  }, [userId, token, attempt]);

  const mine = userId !== null && loaded?.userId === userId ? loaded : null;
  const current = mine?.permissions ?? null;
  const permissions = useMemo(() => current ?? emptyPermissions(), [current]);
  const can = useCallback(
    (module: string, action: PermissionAction) => isAllowed(role, permissions, module, action),
    [role, permissions],
  );
  const retry = useCallback(() => setAttempt((count) => count + 1), []);
  return {
    permissions,
    loading: authLoading || (userId !== null && current === null),
    failed: mine?.failed ?? false,
    retry,
    can,
  };
}

/** No staff row, or no rows, deny everything; so does a failed read, which says it failed. */
async function readPermissions(
  userId: string,
): Promise<{ permissions: PermissionSet; failed: boolean }> {
  const staff = await backendClient
    .from<{ id: string }>('staff')
    .select('id')
    .eq('user_id', userId)
    .limit(1)
    .maybeSingle();
  if (staff.error) {
    console.error('Could not read your staff record:', staff.error.message);
    return { permissions: emptyPermissions(), failed: true };
  }
  if (!staff.data) return { permissions: emptyPermissions(), failed: false };
  const rows = await backendClient
    .from<PermissionRow>('staff_permissions')
    .select('module, can_read, can_write, can_edit, can_delete')
    .eq('staff_id', staff.data.id);
  if (rows.error) {
    console.error('Could not read your permissions:', rows.error.message);
    return { permissions: emptyPermissions(), failed: true };
  }
  return { permissions: permissionsFromRows(rows.data ?? []), failed: false };
}
