import { backendClient } from '../../foundation/backend/backendClient';
import type { BackendResult } from '../../foundation/backend/types';
import type { PermissionRow, PermissionSet } from '../../foundation/permissions/permissionTables';
import {
  moduleCountFromRead,
  permissionRowsFor,
  rightsFromRead,
  type StaffRow,
} from './staffRecords';

/** A member's rights for editing, or null when the read failed. */
export async function loadStaffRights(member: StaffRow): Promise<PermissionSet | null> {
  const { data, error } = await backendClient
    .from<PermissionRow>('staff_permissions')
    .select('module, can_read, can_write, can_edit, can_delete')
    .eq('staff_id', member.id);
  if (error) console.error('Could not read the permissions of', member.name, error.message);
  return rightsFromRead(data, Boolean(error), member.role);
}

/** A member's module count for the Access chip, or null when it could not be read. */
export async function loadModuleCount(member: StaffRow): Promise<number | null> {
  const { data, error } = await backendClient
    .from<PermissionRow>('staff_permissions')
    .select('module, can_read')
    .eq('staff_id', member.id);
  return error ? null : moduleCountFromRead(data, member.role);
}

/** Writes all 15 rows of a member's rights; answers whether it worked. */
export async function saveStaffRights(member: StaffRow, set: PermissionSet): Promise<boolean> {
  const { error } = await backendClient
    .from('staff_permissions')
    .upsert(permissionRowsFor(member, set), { onConflict: 'staff_id,module' });
  if (error) console.error('Could not save the permissions of', member.name, error.message);
  return !error;
}

/** The roster, ordered as `column` says. */
export function loadRoster(column: 'role' | 'name'): PromiseLike<BackendResult<StaffRow[]>> {
  return backendClient.from<StaffRow>('staff').select('*').order(column);
}
