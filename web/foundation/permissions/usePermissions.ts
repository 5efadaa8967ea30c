import { useCallback, useEffect, useState } from 'react';
import { useAuth } from '../auth/AuthProvider';
import { backendClient } from '../backend/backendClient';

export type PermissionAction = 'read' | 'write' | 'edit' | 'delete';

export interface PermissionFlags {
  can_read: boolean;
  can_write: boolean;
  can_edit: boolean;
  can_delete: boolean;
}

export type PermissionMap = Record<string, PermissionFlags>;

interface PermissionRow extends PermissionFlags {
  module: string;
}

/**
 * The signed-in user's rights in the current clinic, from their `staff_permissions` rows:
 * a missing row denies, and the admin role passes every check.
 */
export function usePermissions() {
  const { user, role, loading: authLoading } = useAuth();
  const userId = user?.id ?? null;
  const [state, setState] = useState<{ userId: string | null; permissions: PermissionMap }>({
    userId: null,
    permissions: {},
  });

  useEffect(() => {
    if (!userId) return;
    let active = true;
    void loadPermissions(userId).then((permissions) => {
      if (active) setState({ userId, permissions });
    });
    return () => {
      active = false;
    };
  }, [userId]);

  const loaded = userId !== null && state.userId === userId;
  const permissions = loaded ? state.permissions : {};
  const can = useCallback(
    (module: string, action: PermissionAction) =>
      role === 'admin' || permissions[module]?.[`can_${action}`] === true,
    [role, permissions],
  );
  return { permissions, loading: authLoading || (userId !== null && !loaded), can };
}

async function loadPermissions(userId: string): Promise<PermissionMap> {
  const staff = await backendClient
    .from<{ id: string }>('staff')
    .select('id')
    .eq('user_id', userId)
    .maybeSingle();
  if (staff.error) console.error('Could not read your staff record:', staff.error.message);
  if (!staff.data) return {};
  const rows = await backendClient
    .from<PermissionRow>('staff_permissions')
    .select('module, can_read, can_write, can_edit, can_delete')
    .eq('staff_id', staff.data.id);
  if (rows.error) {
    console.error('Could not read your permissions:', rows.error.message);
    return {};
  }
  const permissions: PermissionMap = {};
  for (const row of rows.data ?? []) {
    permissions[row.module] = {
      can_read: row.can_read === true,
      can_write: row.can_write === true,
      can_edit: row.can_edit === true,
      can_delete: row.can_delete === true,
    };
  }
  return permissions;
}
