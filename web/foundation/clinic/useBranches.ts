import { useCallback } from 'react';
import { useAuth } from '../auth/AuthProvider';
import { readData, useRead } from '../backend/useRead';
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
  /** Reads the branches again. */
  refresh(): void;
}

interface Listing {
  branches: BranchEntry[];
  isAdmin: boolean;
}

/** The root clinic and its branches, with switching and adding a branch. */
export function useBranches(): Branches {
  const scope = useCurrentClinic();
  const { clinicId, rootClinicId } = scope;
  const userId = useAuth().user?.id ?? null;
  const listing = useRead<Listing>(
    () =>
      clinicId && rootClinicId
        ? Promise.all([
            userId ? readIsBranchAdmin(userId, clinicId) : Promise.resolve(false),
            readBranches(rootClinicId, clinicId),
          ]).then(([isAdmin, read]) =>
            read.error === null
              ? { data: { branches: read.branches, isAdmin }, error: null }
              : { data: null, error: { message: read.error } },
          )
        : null,
    [clinicId, rootClinicId, userId],
  );
  const { retry } = listing;

  const createBranch = useCallback(
    async (branch: NewBranch) => {
      const outcome = await createBranchUnder({ clinicId, rootClinicId }, branch);
      if (!outcome.error) retry();
      return outcome;
    },
    [clinicId, rootClinicId, retry],
  );

  const current = readData(listing);
  return {
    branches: current?.branches ?? [],
    isAdmin: current?.isAdmin ?? false,
    loading: scope.loading || listing.status === 'loading',
    failed: listing.status === 'failed' ? listing.message : null,
    switchBranch: switchToBranch,
    createBranch,
    refresh: retry,
  };
}
