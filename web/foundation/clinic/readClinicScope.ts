import { currentSession } from '../auth/session';

export interface ClinicScope {
  /** The clinic in use, or null. */
  clinicId: string | null;
  /** The clinic's parent, else the clinic itself; null with it. */
  rootClinicId: string | null;
}

/**
 * Which clinic the signed-in user works in and the root its rows are filed under, from the
 * page load's one read of the session. Without a session, or when its read failed (which
 * the shell tells), no clinic: nothing is filed under a guessed one.
 */
export async function readClinicScope(): Promise<ClinicScope> {
  const { facts } = await currentSession();
  return { clinicId: facts?.clinicId ?? null, rootClinicId: facts?.rootClinicId ?? null };
}
