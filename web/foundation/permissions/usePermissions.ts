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
  const [loaded, setLoaded] = useState<{ userId: string; permissions: PermissionSet } | null>(null);

  useEffect(() => {
    if (!userId) return;
    let active = true;
    void readPermissions(userId).then((permissions) => {
      if (active) setLoaded({ userId, permissions });
    });
    return () => {
      active = false;
    };
  }, [userId, token]);

  const current = userId !== null && loaded?.userId === userId ? loaded.permissions : null;
  const permissions = useMemo(() => current ?? emptyPermissions(), [current]);
  const can = useCallback(
    (module: string, action: PermissionAction) => isAllowed(role, permissions, module, action),
    [role, permissions],
  );
  return { permissions, loading: authLoading || (userId !== null && current === null), can };
}

/** A failed read counts as no staff row or no rows: everything is denied. */
async function readPermissions(userId: string): Promise<PermissionSet> {
  const staff = await backendClient
    .from<{ id: string }>('staff')
    .select('id')
    .eq('user_id', userId)
    .limit(1)
    .maybeSingle();
  if (staff.error) console.error('Could not read your staff record:', staff.error.message);
  if (!staff.data) return emptyPermissions();
  const rows = await backendClient
    .from<PermissionRow>('staff_permissions')
    .select('module, can_read, can_write, can_edit, can_delete')
    .eq('staff_id', staff.data.id);
  if (rows.error) {
    console.error('Could not read your permissions:', rows.error.message);
    return emptyPermissions();
  }
  return permissionsFromRows(rows.data ?? []);
}
