import { ChevronRight, Filter, Plus, Search } from 'lucide-react';
import { useMemo, useState } from 'react';
import { normalizeRole } from '../../foundation/permissions/permissionTables';
import { usePermissions } from '../../foundation/permissions/usePermissions';
import { useToast } from '../../foundation/ui/ToastProvider';
import { AddStaffDialog, type NewCredentials } from './AddStaffDialog';
import { StaffCredentialsCard } from './StaffCredentialsCard';
import { StaffDetailDialog, type StaffDetailTab } from './StaffDetailDialog';
import {
  accessLabel,
  initialOf,
  matchesStaffSearch,
  MODULE_TOTAL,
  roleLabel,
  type StaffRow,
} from './staffRecords';
import { loadModuleCounts, loadRoster } from './staffRights';
import { readData, useRead } from '../../foundation/backend/useRead';
import { ReadFailed } from '../../foundation/ui/ReadFailed';
import { ReadView } from '../../foundation/ui/ReadView';
import { INPUT, PRIMARY, SECONDARY } from './staffStyles';

const ADDED_DATE = new Intl.DateTimeFormat('en-IN', {
  day: '2-digit',
  month: 'short',
  year: 'numeric',
});

function addedOn(createdAt: string | null): string {
  if (!createdAt) return '—';
  const date = new Date(createdAt);
  return Number.isNaN(date.getTime()) ? '—' : ADDED_DATE.format(date);
}

/** The roster with each member's reach, and the dialogs that add and change members. */
export function StaffTab() {
  const { can } = usePermissions();
  const { showToast } = useToast();
  const roster = useRead(() => loadRoster('role'), []);
  const [search, setSearch] = useState('');
  const [adding, setAdding] = useState(false);
  const [credentials, setCredentials] = useState<NewCredentials | null>(null);
  const [detail, setDetail] = useState<{ staff: StaffRow; tab: StaffDetailTab } | null>(null);

  const members = readData(roster);
  const access = useRead(() => (members ? loadModuleCounts(members) : null), [members]);
  const counts = readData(access) ?? {};

  const shown = useMemo(
    () => (members ?? []).filter((member) => matchesStaffSearch(member, search)),
    [members, search],
  );

  const created = (made: NewCredentials) => {
    setAdding(false);
    roster.retry();
    showToast(`${made.name} was added to your staff.`);
    setCredentials(made);
  };

  return (
    <div className="space-y-4">
      <div className="flex flex-wrap items-center gap-2">
        <div className="relative w-full min-w-0 sm:w-auto sm:flex-1">
          <Search aria-hidden="true" className="absolute top-2.5 left-3 h-4 w-4 text-gray-400" />
          <input
            type="search"
            aria-label="Search staff"
            className={`${INPUT} pl-9`}
            placeholder="Search staff by name, email or role..."
            value={search}
            onChange={(e) => setSearch(e.target.value)}
          />
        </div>
        <button type="button" className={SECONDARY}>
          <Filter aria-hidden="true" className="h-4 w-4" />
          Filters
        </button>
        {can('staff', 'write') && (
          <button type="button" className={PRIMARY} onClick={() => setAdding(true)}>
            <Plus aria-hidden="true" className="h-4 w-4" />
            Add Staff
          </button>
        )}
      </div>

      <ReadView read={roster} what="the staff list">
        {() =>
          shown.length === 0 ? (
            <p className="py-12 text-center text-sm text-ink-muted">No staff members found.</p>
          ) : (
            <>
              {access.status === 'failed' && (
                <ReadFailed className="mb-3 p-3" onRetry={access.retry}>
                  <p>Could not load the members' access: {access.message}</p>
                </ReadFailed>
              )}
              <div className="overflow-x-auto rounded-2xl border border-gray-200 bg-white dark:border-slate-800 dark:bg-slate-900">
                <table className="w-full min-w-[36rem] text-sm">
                  <thead className="bg-gray-50 text-left text-xs text-ink-muted uppercase dark:bg-slate-800">
                    <tr>
                      <th className="px-4 py-3 font-semibold">User Name</th>
                      <th className="px-4 py-3 font-semibold">Access</th>
                      <th className="px-4 py-3 font-semibold">Date Added</th>
                      <th className="px-4 py-3" />
                    </tr>
                  </thead>
                  <tbody>
                    {shown.map((member) => {
                      const count = counts[member.id];
                      const full = count != null && count >= MODULE_TOTAL;
                      const owner = normalizeRole(member.role) === 'admin';
                      return (
                        <tr
                          key={member.id}
                          className="border-t border-gray-100 dark:border-slate-800"
                        >
                          <td className="px-4 py-3">
                            <div className="flex items-center gap-3">
                              {member.photo_url ? (
                                <img
                                  src={member.photo_url}
                                  alt=""
                                  className="h-9 w-9 rounded-full object-cover"
                                />
                              ) : (
                                <span
                                  aria-hidden="true"
                                  className="flex h-9 w-9 items-center justify-center rounded-full bg-brand-900 text-sm font-semibold text-white"
                                >
                                  {initialOf(member.name)}
                                </span>
                              )}
                              <div className="min-w-0">
                                <div className="flex flex-wrap items-center gap-2">
                                  <span className="font-medium text-ink dark:text-white">
                                    {member.name}
                                  </span>
                                  <span className="rounded-full bg-brand-50 px-2 py-0.5 text-xs font-medium text-brand-800 dark:bg-slate-800 dark:text-brand-300">
                                    {roleLabel(member.role)}
                                  </span>
                                </div>
                                <div className="truncate text-xs text-ink-muted">
                                  {member.email || '—'}
                                </div>
                              </div>
                            </div>
                          </td>
                          <td className="px-4 py-3">
                            <button
                              type="button"
                              onClick={() =>
                                setDetail({
                                  staff: member,
                                  tab: owner ? 'overview' : 'permissions',
                                })
                              }
                              className={`rounded-full px-2.5 py-1 text-xs font-semibold whitespace-nowrap ${
                                full
                                  ? 'bg-green-50 text-green-700 dark:bg-green-950 dark:text-green-300'
                                  : 'bg-amber-50 text-amber-700 dark:bg-amber-950 dark:text-amber-300'
                              }`}
                            >
                              {count == null ? 'Access' : accessLabel(count)}
                            </button>
                          </td>
                          <td className="px-4 py-3 text-ink-muted">{addedOn(member.created_at)}</td>
                          <td className="px-4 py-3 text-right">
                            <button
                              type="button"
                              aria-label={`Open ${member.name}`}
                              onClick={() => setDetail({ staff: member, tab: 'overview' })}
                              className="rounded-lg p-1.5 text-gray-400 hover:bg-gray-100 dark:hover:bg-slate-800"
                            >
                              <ChevronRight aria-hidden="true" className="h-4 w-4" />
                            </button>
                          </td>
                        </tr>
                      );
                    })}
                  </tbody>
                </table>
              </div>
            </>
          )
        }
      </ReadView>

      <AddStaffDialog open={adding} onClose={() => setAdding(false)} onCreated={created} />
      <StaffCredentialsCard
        credentials={credentials}
        onDone={() => setCredentials(null)}
        onAddAnother={() => {
          setCredentials(null);
          setAdding(true);
        }}
      />
      <StaffDetailDialog
        staff={detail?.staff ?? null}
        initialTab={detail?.tab ?? 'overview'}
        onClose={() => setDetail(null)}
        onUpdated={() => {
          setDetail(null);
          roster.retry();
        }}
      />
    </div>
  );
}
