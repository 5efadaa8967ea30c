import type { BackendClient } from '../backend/createBackendClient';
import type { BackendError, BackendResult, Row } from '../backend/types';
import {
  emptyPermissions,
  permissionsFromRows,
  type PermissionRow,
  type PermissionSet,
} from '../permissions/permissionTables';

/** What the signed-in user's staff row says of them. */
export interface StaffFacts {
  id: string;
  name: string | null;
  photoUrl: string | null;
}

/** The role, the staff row and the rights: read again with each new token. */
export interface AccessFacts {
  /** The user's role in the current clinic (`clinic_role`), or null. */
  role: string | null;
  /** Without a role: whether the owner has suspended the account's access. */
  suspended: boolean;
  staff: StaffFacts | null;
  /** From the staff row's permission rows; no staff row denies everything. */
  permissions: PermissionSet;
}

/** Everything a page needs to know of the session, read once per page load. */
export interface SessionFacts extends AccessFacts {
  /** The clinic in use, or null. */
  clinicId: string | null;
  /** The clinic's parent, else the clinic itself; null with it. */
  rootClinicId: string | null;
  /** The current clinic's settings row (name, contacts, brand...), or null without one. */
  settings: Row | null;
}

interface MembershipRow {
  clinic_id: string;
  clinics: { parent_clinic_id: string | null } | null;
}

interface StaffRow {
  id: string;
  name: string | null;
  photo_url: string | null;
  staff_permissions: PermissionRow[] | null;
}

/**
 * Reads the session's facts side by side for the signed-in user (whose token each read
 * proves): the current membership with its clinic's
 * parent, the role, the staff row with its rights and the clinic's settings. Reads that name
 * no clinic see the current one's rows, so none waits for another. Any failure fails the
 * whole: a page is never drawn on half its scope or rights.
 */
export async function readSessionFacts(
  client: BackendClient,
  userId: string,
): Promise<BackendResult<SessionFacts>> {
  // Who the user is, as the server knows them: read beside the rest so that the pages that
  // ask find it answered; the other reads prove the token themselves.
  void client.auth.getUser();
  const [membership, access, settings] = await Promise.all([
    client
      .from<MembershipRow>('clinic_members')
      .select('clinic_id, clinics(parent_clinic_id)')
      .eq('user_id', userId)
      .eq('is_current', true)
      .limit(1)
      .maybeSingle(),
    readAccessFacts(client, userId),
    client.from('clinic_settings').select('*').limit(1).maybeSingle(),
  ]);
  const error = membership.error ?? access.error ?? settings.error;
  if (error) return { data: null, error };
  const clinicId = membership.data?.clinic_id ?? null;
  const parent = membership.data?.clinics?.parent_clinic_id ?? null;
  return {
    data: {
      ...access.data!,
      clinicId,
      rootClinicId: clinicId ? (parent ?? clinicId) : null,
      settings: clinicId ? (settings.data ?? null) : null,
    },
    error: null,
  };
}

/** The role (and, without one, the suspension), the staff row and its rights. */
export async function readAccessFacts(
  client: BackendClient,
  userId: string,
): Promise<BackendResult<AccessFacts>> {
  const [role, staff] = await Promise.all([
    client.rpc<unknown>('clinic_role'),
    client
      .from<StaffRow>('staff')
      .select(
        'id, name, photo_url, staff_permissions(module, can_read, can_write, can_edit, can_delete)',
      )
      .eq('user_id', userId)
      .limit(1)
      .maybeSingle(),
  ]);
  const error: BackendError | null = role.error ?? staff.error;
  if (error) return { data: null, error };
  const roleName = typeof role.data === 'string' && role.data ? role.data : null;
  let suspended = false;
  if (!roleName) {
    const access = await client.rpc<unknown>('clinic_access');
    if (access.error) return { data: null, error: access.error };
    suspended = access.data === 'suspended';
  }
  const row = staff.data;
  return {
    data: {
      role: roleName,
      suspended,
      staff: row ? { id: row.id, name: row.name, photoUrl: row.photo_url || null } : null,
      permissions: row
        ? permissionsFromRows(Array.isArray(row.staff_permissions) ? row.staff_permissions : [])
        : emptyPermissions(),
    },
    error: null,
  };
}
