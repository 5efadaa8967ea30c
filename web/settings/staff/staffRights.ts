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

/** Each member's module count for the Access chips, by member id; one failure fails them all. */
export async function loadModuleCounts(
  members: readonly StaffRow[],
): Promise<BackendResult<Record<string, number>>> {
  const reads = await Promise.all(
    members.map((member) =>
      backendClient
        .from<PermissionRow>('staff_permissions')
        .select('module, can_read')
        .eq('staff_id', member.id),
    ),
  );
  const failed = reads.find((read) => read.error);
  if (failed?.error) return { data: null, error: failed.error };
  return {
    data: Object.fromEntries(
      members.map((member, index) => [
        member.id,
        moduleCountFromRead(reads[index].data, member.role),
      ]),
    ),
    error: null,
  };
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
