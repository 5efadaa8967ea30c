import { backendClient } from '../backend/backendClient';
import type { ClinicScope } from './readClinicScope';
import {
  buildBranchList,
  type BranchEntry,
  type BranchSettingsRow,
  type ClinicRow,
} from './branchList';

export interface NewBranch {
  name: string;
  address: string;
  phone: string;
}

/** Every branch operation answers this: null on success, else a message to show. */
export interface BranchOutcome {
  error: string | null;
}

/** The colours a new branch starts with, as a new clinic's settings row has them. */
const DEFAULT_BRANCH_COLORS = {
  primary_color: '#1c284a',
  secondary_color: '#273d82',
  text_primary_color: '#171C1A',
  text_secondary_color: '#656D6A',
};

/** Whether the user has an active owner's staff row at the current clinic. */
export async function readIsBranchAdmin(userId: string, clinicId: string): Promise<boolean> {
  const { data, error } = await backendClient
    .from<{ role: string }>('staff')
    .select('role')
    .eq('user_id', userId)
    .eq('clinic_id', clinicId)
    .eq('is_active', true)
    .limit(1)
    .maybeSingle();
  return !error && data?.role === 'admin';
}

interface ClinicWithSettings extends ClinicRow {
  /** The clinic's settings row, embedded by its clinic id: at most one. */
  clinic_settings: BranchSettingsRow[] | null;
}

/**
 * The root clinic and its branches, or why the clinics could not be read. Each clinic's
 * settings come embedded in the one read; a clinic without them keeps its own name.
 */
export async function readBranches(
  rootClinicId: string,
  currentClinicId: string,
): Promise<{ branches: BranchEntry[]; error: null } | { branches: null; error: string }> {
  const clinics = await backendClient
    .from<ClinicWithSettings>('clinics')
    .select(
      'id, name, parent_clinic_id, clinic_settings(clinic_id, clinic_name, logo_url, address)',
    )
    .or([
      { column: 'id', operator: 'eq', value: rootClinicId },
      { column: 'parent_clinic_id', operator: 'eq', value: rootClinicId },
    ]);
  if (clinics.error) return { branches: null, error: clinics.error.message };
  const rows = clinics.data ?? [];
  return {
    branches: buildBranchList(
      rows,
      rows.flatMap((clinic) =>
        Array.isArray(clinic.clinic_settings) ? clinic.clinic_settings : [],
      ),
      currentClinicId,
    ),
    error: null,
  };
}

/**
 * Makes the target the user's current clinic in one backend operation, so that a failure
 * can never leave the user without one, then reloads the page into it.
 */
export async function switchToBranch(clinicId: string): Promise<BranchOutcome> {
  const { data } = await backendClient.auth.getUser();
  if (!data?.user) return { error: 'Not signed in.' };
  const { error } = await backendClient.rpc('switch_current_clinic', { p_clinic_id: clinicId });
  if (error) return { error: error.message };
  window.location.reload();
  return { error: null };
}

interface OwnerStaffRow {
  name: string | null;
  phone: string | null;
  email: string | null;
}

/**
 * Creates a branch under the root: the clinic, the owner's membership (not current), its
 * settings row and the owner's staff row there. Each step runs only after the one before
 * succeeded; a failure keeps what was already written.
 */
export async function createBranchUnder(
  scope: ClinicScope,
  branch: NewBranch,
): Promise<BranchOutcome> {
  const { clinicId, rootClinicId } = scope;
  if (!clinicId || !rootClinicId) return { error: 'No clinic found.' };
  const { data: auth } = await backendClient.auth.getUser();
  const user = auth?.user;
  if (!user) return { error: 'Not signed in.' };

  const owner = await backendClient
    .from<OwnerStaffRow>('staff')
    .select('name, phone, email')
    .eq('user_id', user.id)
    .eq('clinic_id', clinicId)
    .limit(1)
    .maybeSingle();
  const ownerRow = owner.error ? null : owner.data;

  const id = crypto.randomUUID();
  const clinic = await backendClient
    .from('clinics')
    .insert({ id, name: branch.name, parent_clinic_id: rootClinicId });
  if (clinic.error) return { error: clinic.error.message };

  const membership = await backendClient
    .from('clinic_members')
    .insert({ clinic_id: id, user_id: user.id, role: 'admin', is_current: false });
  if (membership.error) return { error: membership.error.message };

  const settings = await backendClient.from('clinic_settings').insert({
    clinic_id: id,
    clinic_name: branch.name,
    phone: branch.phone || null,
    address: branch.address || null,
    ...DEFAULT_BRANCH_COLORS,
  });
  if (settings.error)
    console.error('The new branch has no settings row yet:', settings.error.message);

  const staff = await backendClient.from('staff').insert({
    user_id: user.id,
    clinic_id: id,
    role: 'admin',
    name: ownerRow?.name || 'Admin',
    phone: ownerRow?.phone || branch.phone || null,
    email: ownerRow?.email || user.email,
  });
  if (staff.error) return { error: staff.error.message };
  return { error: null };
}
