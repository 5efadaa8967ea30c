import { useEffect, useState } from 'react';
import { readClinicScope, type ClinicScope } from './readClinicScope';

export interface CurrentClinic extends ClinicScope {
  /** True until both ids are known. */
  loading: boolean;
}

/**
 * The clinic the page works in, read once when the page mounts. A branch switch reloads
 * the whole page, so the scope never changes under a mounted page.
 */
export function useCurrentClinic(): CurrentClinic {
  const [state, setState] = useState<CurrentClinic>({
    clinicId: null,
    rootClinicId: null,
    loading: true,
  });

  useEffect(() => {
    let active = true;
    void readClinicScope().then((scope) => {
      if (active) setState({ ...scope, loading: false });
    });
    return () => {
      active = false;
    };
  }, []);

  return state;
}
