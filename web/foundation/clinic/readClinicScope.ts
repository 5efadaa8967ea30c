import { backendClient } from '../backend/backendClient';

export interface ClinicScope {
  /** The clinic in use, or null. */
  clinicId: string | null;
  /** The clinic's parent, else the clinic itself; null with it. */
  rootClinicId: string | null;
}

const NO_CLINIC: ClinicScope = { clinicId: null, rootClinicId: null };

/** The clinic of the user's membership marked current; only if that read fails, the first one. */
export async function currentMembership(userId: string): Promise<string | null> {
  const current = await backendClient
    .from<{ clinic_id: string }>('clinic_members')
    .select('clinic_id')
    .eq('user_id', userId)
    .eq('is_current', true)
    .limit(1)
    .maybeSingle();
  if (!current.error) return current.data?.clinic_id ?? null;
  const first = await backendClient
    .from<{ clinic_id: string }>('clinic_members')
    .select('clinic_id')
    .eq('user_id', userId)
    .limit(1);
  return first.error ? null : (first.data?.[0]?.clinic_id ?? null);
}

/**
 * Which clinic the signed-in user works in and the root its rows are filed under. Read
 * failures are not shown: a failed parent read makes the clinic its own root.
 */
export async function readClinicScope(): Promise<ClinicScope> {
  const { data } = await backendClient.auth.getUser();
  const userId = data?.user.id;
  if (!userId) return NO_CLINIC;
  const clinicId = await currentMembership(userId);
  if (!clinicId) return NO_CLINIC;
  const clinic = await backendClient
    .from<{ parent_clinic_id: string | null }>('clinics')
    .select('parent_clinic_id')
    .eq('id', clinicId)
    .maybeSingle();
  const parent = clinic.error ? null : (clinic.data?.parent_clinic_id ?? null);
  return { clinicId, rootClinicId: parent ?? clinicId };
}
