import { Building2, Check, ChevronDown, Plus } from 'lucide-react';
import { useCallback, useRef, useState } from 'react';
import { AddBranchDialog } from '../clinic/AddBranchDialog';
import { useBranches } from '../clinic/useBranches';
import { ReadFailed } from '../ui/ReadFailed';
import { Spinner } from '../ui/Spinner';
import { useToast } from '../ui/ToastProvider';
import { usePressOutside } from './usePressOutside';

export interface BranchSwitcherProps {
  clinicName: string;
  expanded: boolean;
}

/** The clinic's name under the logo; for an owner, the list of branches to switch between. */
export function BranchSwitcher({ clinicName, expanded }: BranchSwitcherProps) {
  const { branches, isAdmin, loading, failed, switchBranch, createBranch, refresh } = useBranches();
  const { showToast } = useToast();
  const [open, setOpen] = useState(false);
  const [adding, setAdding] = useState(false);
  const [switchingTo, setSwitchingTo] = useState<string | null>(null);
  const box = useRef<HTMLDivElement>(null);
  const close = useCallback(() => setOpen(false), []);
  usePressOutside(box, open, close);

  if (!expanded) return null;

  if (!isAdmin || loading || branches.length === 0) {
    return (
      <div className="min-w-0 px-1">
        {clinicName ? (
          <p className="truncate text-sm font-semibold text-ink dark:text-white">{clinicName}</p>
        ) : (
          <div
            data-testid="clinic-name-placeholder"
            className="h-4 w-28 animate-pulse rounded bg-gray-200"
          />
        )}
        <p className="truncate text-xs text-ink-muted">Dental Clinic</p>
        {failed !== null && (
          <ReadFailed className="mt-2 p-2 text-xs" onRetry={refresh}>
            <p>Could not load the branches: {failed}</p>
          </ReadFailed>
        )}
      </div>
    );
  }

  const current = branches.find((branch) => branch.isCurrent);

  const choose = async (id: string, isCurrent: boolean) => {
    if (isCurrent) {
      setOpen(false);
      return;
    }
    setSwitchingTo(id);
    const { error } = await switchBranch(id);
    if (error) {
      setSwitchingTo(null);
      showToast(`Could not switch branch: ${error}`, 'error');
    }
  };

  return (
    <div ref={box} className="relative min-w-0">
      <button
        type="button"
        aria-haspopup="listbox"
        aria-expanded={open}
        onClick={() => setOpen((value) => !value)}
        className="flex w-full min-w-0 items-center gap-1 rounded-lg px-1 py-0.5 text-left hover:bg-gray-100 dark:hover:bg-slate-800"
      >
        <span className="min-w-0 flex-1">
          <span className="block truncate text-sm font-semibold text-ink dark:text-white">
            {current?.name || clinicName}
          </span>
          <span className="block truncate text-xs text-ink-muted">
            {current?.address || 'Dental Clinic'}
          </span>
        </span>
        <ChevronDown aria-hidden="true" className="h-4 w-4 shrink-0 text-ink-muted" />
      </button>
      {open && (
        <div className="absolute top-full left-0 z-40 mt-2 w-72 rounded-xl border border-gray-200 bg-white p-2 shadow-xl dark:border-slate-700 dark:bg-slate-900">
          <p
            id="branch-list-heading"
            className="px-2 py-1 text-xs font-semibold text-ink-muted uppercase"
          >
            Branches
          </p>
          <ul role="listbox" aria-labelledby="branch-list-heading">
            {branches.map((branch) => (
              <li key={branch.id} role="option" aria-selected={branch.isCurrent}>
                <button
                  type="button"
                  disabled={switchingTo !== null}
                  onClick={() => void choose(branch.id, branch.isCurrent)}
                  className="flex w-full items-center gap-2 rounded-lg px-2 py-2 text-left hover:bg-gray-50 disabled:opacity-60 dark:hover:bg-slate-800"
                >
                  {branch.logoUrl ? (
                    <img src={branch.logoUrl} alt="" className="h-8 w-8 rounded object-cover" />
                  ) : (
                    <Building2 aria-hidden="true" className="h-8 w-8 p-1.5 text-ink-muted" />
                  )}
                  <span className="min-w-0 flex-1">
                    <span className="block truncate text-sm font-medium text-ink dark:text-white">
                      {branch.name}
                    </span>
                    <span className="block truncate text-xs text-ink-muted">
                      {branch.address || 'No address set'}
                    </span>
                  </span>
                  {switchingTo === branch.id && <Spinner />}
                  {branch.isCurrent && (
                    <Check aria-label="Current branch" className="h-4 w-4 text-green-600" />
                  )}
                </button>
              </li>
            ))}
          </ul>
          <button
            type="button"
            onClick={() => {
              setOpen(false);
              setAdding(true);
            }}
            className="mt-1 flex w-full items-center gap-2 rounded-lg border-t border-gray-100 px-2 py-2 text-sm font-medium text-brand-700 hover:bg-gray-50 dark:border-slate-700"
          >
            <Plus aria-hidden="true" className="h-4 w-4" /> Add new branch
          </button>
        </div>
      )}
      <AddBranchDialog open={adding} onClose={() => setAdding(false)} onCreate={createBranch} />
    </div>
  );
}
