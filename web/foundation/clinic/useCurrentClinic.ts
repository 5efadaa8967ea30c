import { useMemo } from 'react';
import { useSession } from '../auth/session';
import type { ClinicScope } from './readClinicScope';

export interface CurrentClinic extends ClinicScope {
  /** True until both ids are known. */
  loading: boolean;
}

/**
 * The clinic the page works in, from the page load's one read of the session. A branch
 * switch reloads the whole page, so the scope never changes under a mounted page.
 */
export function useCurrentClinic(): CurrentClinic {
  const { facts, loading } = useSession();
  const clinicId = facts?.clinicId ?? null;
  const rootClinicId = facts?.rootClinicId ?? null;
  // The same object while nothing changed, as pages pass it on to their effects.
  return useMemo(() => ({ clinicId, rootClinicId, loading }), [clinicId, rootClinicId, loading]);
}
