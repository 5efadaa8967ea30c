import {
  normalizeRole,
  PERMISSION_MODULES,
  permissionsFromRows,
  ROLE_INFO,
  ROLE_PRESETS,
  copyPermissions,
  type PermissionRow,
  type PermissionSet,
} from '../../foundation/permissions/permissionTables';

/** A `staff` row as the staff screens read it. */
export interface StaffRow {
  id: string;
  user_id: string | null;
  clinic_id: string;
  name: string;
  role: string | null;
  email: string | null;
  phone: string | null;
  username: string | null;
  is_active: boolean;
  photo_url: string | null;
  signature_url: string | null;
  joined_on: string | null;
  monthly_salary: number | null;
  salary_pay_day: number | null;
  created_at: string | null;
}

export const MODULE_TOTAL = PERMISSION_MODULES.length;

/** The label a member's stored role shows as. */
export function roleLabel(role: string | null | undefined): string {
  return ROLE_INFO[normalizeRole(role)].label;
}

/** The capital first letter of a name, or `blank` for an empty one. */
export function initialOf(name: string | null | undefined, blank = ''): string {
  const first = (name ?? '').trim().charAt(0);
  return first ? first.toUpperCase() : blank;
}

/** Modules the set can read. */
export function readableCount(set: Readonly<PermissionSet>): number {
  return PERMISSION_MODULES.filter(({ key }) => set[key].can_read).length;
}

/**
 * The rights the detail dialog edits, from the rows read: the rows when there are any, the
 * role's preset when there are none. A failed read gives no set: saving over it would write
 * the preset over rights that are stored.
 */
export function rightsFromRead(
  rows: readonly PermissionRow[] | null,
  failed: boolean,
  role: string | null,
): PermissionSet | null {
  if (failed) return null;
  if (!rows || rows.length === 0) return copyPermissions(ROLE_PRESETS[normalizeRole(role)]);
  return permissionsFromRows(rows);
}

/** The module count of the staff list: rows with read, else what the role's preset reads. */
export function moduleCountFromRead(
  rows: readonly PermissionRow[] | null,
  role: string | null,
): number {
  if (rows && rows.length > 0) return rows.filter((row) => row.can_read === true).length;
  return readableCount(ROLE_PRESETS[normalizeRole(role)]);
}

/** How the Access chip words a module count. */
export function accessLabel(count: number): string {
  return count >= MODULE_TOTAL ? 'Full access' : `${count} of ${MODULE_TOTAL} modules`;
}

/** Whether a member matches the staff list's search. */
export function matchesStaffSearch(member: StaffRow, search: string): boolean {
  const text = `${member.name} ${member.email ?? ''} ${member.role ?? ''}`.toLowerCase();
  return text.includes(search.toLowerCase());
}

/** The 15 rows a save of one member's rights writes. */
export function permissionRowsFor(member: Pick<StaffRow, 'id' | 'clinic_id'>, set: PermissionSet) {
  return PERMISSION_MODULES.map(({ key }) => ({
    staff_id: member.id,
    clinic_id: member.clinic_id,
    module: key,
    ...set[key],
  }));
}
