import { Building2, Eye, Plus } from 'lucide-react';
import { useState } from 'react';
import { AddBranchDialog } from '../foundation/clinic/AddBranchDialog';
import { useBranches } from '../foundation/clinic/useBranches';
import { ReadFailed } from '../foundation/ui/ReadFailed';
import { SectionLoader } from '../foundation/ui/Spinner';

export function ClinicBranchesTab() {
  const { branches, isAdmin, loading, failed, switchBranch, createBranch, refresh } = useBranches();
  const [adding, setAdding] = useState(false);

  if (loading) {
    return <SectionLoader size="panel" />;
  }
  if (failed !== null)
    return (
      <ReadFailed onRetry={refresh}>
        <p>Could not load the branches: {failed}</p>
      </ReadFailed>
    );
  return (
    <div className="flex flex-col gap-3">
      <ul className="flex flex-col divide-y divide-gray-100 rounded-lg border border-gray-200">
        {branches.map((branch) => (
          <li key={branch.id} className="flex items-center gap-3 px-4 py-3">
            {branch.logoUrl ? (
              <img src={branch.logoUrl} alt="" className="h-9 w-9 rounded-lg object-contain" />
            ) : (
              <Building2
                aria-hidden="true"
                className="h-9 w-9 rounded-lg bg-gray-100 p-2 text-gray-500"
              />
            )}
            <div className="min-w-0 flex-1">
              <p className="flex items-center gap-2 text-sm font-medium text-ink">
                {branch.name}
                {branch.isCurrent && (
                  <span className="rounded-full bg-green-100 px-2 py-0.5 text-xs text-green-700">
                    Signed in
                  </span>
                )}
              </p>
              <p className="truncate text-xs text-ink-muted">
                {branch.address || 'No address set'}
              </p>
            </div>
            {branch.isCurrent ? (
              <span className="flex items-center gap-1 text-xs text-ink-muted">
                <Eye aria-hidden="true" className="h-4 w-4" />
                Viewing
              </span>
            ) : (
              <button
                type="button"
                onClick={() => void switchBranch(branch.id)}
                className="rounded-lg border border-gray-300 px-3 py-1.5 text-xs font-medium text-ink hover:bg-gray-50"
              >
                Switch to this branch
              </button>
            )}
          </li>
        ))}
      </ul>
      {isAdmin && (
        <div>
          <button
            type="button"
            onClick={() => setAdding(true)}
            className="inline-flex items-center gap-2 rounded-lg bg-accent-700 px-4 py-2 text-sm font-semibold text-white hover:bg-accent-800"
          >
            <Plus aria-hidden="true" className="h-4 w-4" />
            Add New Branch
          </button>
        </div>
      )}
      <AddBranchDialog open={adding} onClose={() => setAdding(false)} onCreate={createBranch} />
    </div>
  );
}
