import { useCallback, useEffect, useState } from 'react';
import { useAuth } from '../auth/AuthProvider';
import {
  createBranchUnder,
  readBranches,
  readIsBranchAdmin,
  switchToBranch,
  type BranchOutcome,
  type NewBranch,
} from './branchOperations';
import type { BranchEntry } from './branchList';
import { useCurrentClinic } from './useCurrentClinic';

export interface Branches {
  branches: BranchEntry[];
  /** The signed-in user is an active owner of the current clinic. */
  isAdmin: boolean;
  loading: boolean;
  /** Why the branches could not be read, or null. */
  failed: string | null;
  switchBranch(clinicId: string): Promise<BranchOutcome>;
  createBranch(branch: NewBranch): Promise<BranchOutcome>;
  refresh(): Promise<void>;
}

interface Listing {
  key: string;
  branches: BranchEntry[];
  isAdmin: boolean;
  failed: string | null;
}

/** The root clinic and its branches, with switching and adding a branch. */
export function useBranches(): Branches {
  const scope = useCurrentClinic();
  const { clinicId, rootClinicId } = scope;
  const key = clinicId && rootClinicId ? `${clinicId}|${rootClinicId}` : null;
  const [listing, setListing] = useState<Listing | null>(null);
  const [reading, setReading] = useState(false);

  const userId = useAuth().user?.id ?? null;
  const load = useCallback(async (): Promise<Listing | null> => {
    if (!clinicId || !rootClinicId) return null;
    const [isAdmin, read] = await Promise.all([
      userId ? readIsBranchAdmin(userId, clinicId) : Promise.resolve(false),
      readBranches(rootClinicId, clinicId),
    ]);
    return {
      key: `${clinicId}|${rootClinicId}`,
      branches: read.branches ?? [],
      isAdmin,
      failed: read.error,
    };
  }, [clinicId, rootClinicId, userId]);

  useEffect(() => {
    if (!key) return;
    let active = true;
    setReading(true);
    void load().then((result) => {
      if (!active) return;
      setListing(result);
      setReading(false);
    });
    return () => {
      active = false;
    };
  }, [key, load]);

  const refresh = useCallback(async () => {
    setReading(true);
    const result = await load();
    setListing(result);
    setReading(false);
  }, [load]);

  const createBranch = useCallback(
    async (branch: NewBranch) => {
      const outcome = await createBranchUnder({ clinicId, rootClinicId }, branch);
      if (!outcome.error) await refresh();
      return outcome;
    },
    [clinicId, rootClinicId, refresh],
  );

  const current = listing && listing.key === key ? listing : null;
  return {
    branches: current?.branches ?? [],
    isAdmin: current?.isAdmin ?? false,
    failed: current?.failed ?? null,
    loading: scope.loading || reading || (key !== null && current === null),
    switchBranch: switchToBranch,
    createBranch,
    refresh,
  };
}
