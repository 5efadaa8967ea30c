/**
 * The finance page's "Petty cash" tab: the cash drawer (the float) with its figures, its
 * entries and the dialogs that write them.
 *
 * Props:
 * - `clinicId`: the current clinic.
 * - `rootClinicId`: its root clinic (the clinic itself when it has no parent). The drawer is
 *   the root clinic's: the list reads and the dialog writes entries filed under it, so a branch
 *   sees what it records. Until it is known the current clinic stands in.
 * - `search`, `onSearchChange` (optional): the page's one search text, shared by its tabs;
 *   without them the tab keeps a search text of its own.
 * - `refreshKey` (optional): any value; a change reads the drawer again (the page's reload).
 * - `onChanged` (optional): called after an entry is recorded or removed, so the page reloads
 *   what depends on it (a spend also writes its cash-book row).
 */
import { ChevronDown } from 'lucide-react';
import { useCallback, useMemo, useRef, useState } from 'react';
import { backendClient } from '../foundation/backend/backendClient';
import { usePressOutside } from '../foundation/layout/usePressOutside';
import { usePermissions } from '../foundation/permissions/usePermissions';
import { useConfirm } from '../foundation/ui/ConfirmProvider';
import { useToast } from '../foundation/ui/ToastProvider';
import type { PettyCashEntryRow } from './billingRecords';
import {
  drawerDrillDown,
  drawerFigures,
  drawerRows,
  KIND_LABELS,
  KIND_NOTES,
  type DrawerCard,
  type PettyCashMode,
} from './drawerEntries';
import { formatEntryDate, type DrillDownPeriod } from './entryDates';
import { EntryDrillDownPanel } from './EntryDrillDownPanel';
import { formatRelativeDays } from './formatRelativeDays';
import { formatRupees } from './formatRupees';
import { formatRupeesWhole } from './formatRupeesWhole';
import {
  CELL,
  FigureCard,
  MoneyTable,
  PRIMARY_BUTTON,
  SearchBox,
  SECONDARY_BUTTON,
} from './MoneyTabParts';
import { PettyCashDialog } from './PettyCashDialog';
import { useClinicRows } from './useClinicRows';

export interface PettyCashTabProps {
  clinicId: string;
  rootClinicId: string;
  search?: string;
  onSearchChange?(search: string): void;
  refreshKey?: unknown;
  onChanged?(): void;
}

const MORE_ITEMS: { mode: PettyCashMode; label: string; hint: string }[] = [
  { mode: 'adjust', label: 'Adjust the float', hint: 'When the drawer and the record disagree' },
  { mode: 'close', label: 'Close the day', hint: 'Count the drawer, record the difference' },
];

export function PettyCashTab({
  clinicId,
  rootClinicId,
  search: sharedSearch,
  onSearchChange,
  refreshKey,
  onChanged,
}: PettyCashTabProps) {
  const drawerClinicId = rootClinicId || clinicId;
  const { can } = usePermissions();
  const { showToast } = useToast();
  const confirm = useConfirm();
  const [ownSearch, setOwnSearch] = useState('');
  const search = sharedSearch ?? ownSearch;
  const setSearch = onSearchChange ?? setOwnSearch;
  const drawer = useClinicRows<PettyCashEntryRow>(
    'petty_cash_entries',
    drawerClinicId || null,
    true,
    refreshKey,
  );
  const [dialog, setDialog] = useState<PettyCashMode | null>(null);
  const [menuOpen, setMenuOpen] = useState(false);
  const menuRef = useRef<HTMLDivElement>(null);
  const closeMenu = useCallback(() => setMenuOpen(false), []);
  usePressOutside(menuRef, menuOpen, closeMenu);
  const [drill, setDrill] = useState<{ card: DrawerCard; period: DrillDownPeriod } | null>(null);

  const figures = useMemo(() => drawerFigures(drawer.rows), [drawer.rows]);
  const rows = useMemo(() => drawerRows(drawer.rows, search), [drawer.rows, search]);
  const canWrite = can('finance', 'write');
  const canDelete = can('finance', 'delete');

  const changed = () => {
    void drawer.reload();
    onChanged?.();
  };

  const open = (mode: PettyCashMode) => {
    setMenuOpen(false);
    setDialog(mode);
  };

  const remove = async (entry: PettyCashEntryRow) => {
    if (!(await confirm('Remove this entry?'))) return;
    const { error } = await backendClient.from('petty_cash_entries').delete().eq('id', entry.id);
    if (error) {
      showToast(`Could not remove entry: ${error.message}`, 'error');
      return;
    }
    showToast('Entry removed.', 'success');
    changed();
  };

  const head = ['Date', 'What for', 'Category', 'Kind', 'In / Out', 'Balance'];
  if (canDelete) head.push('Actions');

  return (
    <div className="flex flex-col gap-4">
      <div className="grid gap-3 sm:grid-cols-3">
        <FigureCard
          title="In the drawer"
          value={formatRupeesWhole(figures.balance)}
          caption="Every top-up, less every spend. Nothing else goes into this figure."
          onOpen={() => setDrill({ card: 'balance', period: 'all' })}
        />
        <FigureCard
          title="Spent"
          value={formatRupeesWhole(figures.spent)}
          caption="Anything paid out of the drawer shows here, and in your ledger as a cash expense."
          onOpen={() => setDrill({ card: 'spent', period: 'all' })}
        />
        <FigureCard
          title="Topped up"
          value={formatRupeesWhole(figures.toppedUp)}
          caption="Money moved from the bank into the drawer. Not an expense — counting it would book the same rupee twice."
          onOpen={() => setDrill({ card: 'toppedUp', period: 'all' })}
        />
      </div>
      <div className="flex flex-wrap items-center gap-2">
        <SearchBox value={search} placeholder="Search the drawer..." onChange={setSearch} />
        {canWrite && (
          <>
            <div ref={menuRef} className="relative">
              <button
                type="button"
                aria-haspopup="menu"
                aria-expanded={menuOpen}
                onClick={() => setMenuOpen((current) => !current)}
                className={`${SECONDARY_BUTTON} flex items-center gap-1`}
              >
                More
                <ChevronDown aria-hidden="true" className="h-4 w-4" />
              </button>
              {menuOpen && (
                <div
                  role="menu"
                  className="absolute right-0 z-20 mt-1 w-64 overflow-hidden rounded-xl border border-gray-200 bg-white shadow-lg"
                >
                  {MORE_ITEMS.map((item) => (
                    <button
                      key={item.mode}
                      type="button"
                      role="menuitem"
                      onClick={() => open(item.mode)}
                      className="block w-full px-4 py-2.5 text-left hover:bg-gray-50"
                    >
                      <span className="block text-sm font-medium text-ink">{item.label}</span>
                      <span className="block text-xs text-ink-muted">{item.hint}</span>
                    </button>
                  ))}
                </div>
              )}
            </div>
            <button type="button" onClick={() => open('spend')} className={SECONDARY_BUTTON}>
              Record a spend
            </button>
            <button type="button" onClick={() => open('topup')} className={PRIMARY_BUTTON}>
              Top up the float
            </button>
          </>
        )}
      </div>
      <MoneyTable
        head={head}
        loading={drawer.loading}
        empty={
          rows.length === 0 ? (
            <p className="text-sm text-ink-muted">No petty cash entries found.</p>
          ) : null
        }
      >
        {rows.map(({ entry, balance }) => (
          <tr key={entry.id}>
            <td className={`${CELL} whitespace-nowrap`}>
              <span className="block text-ink">{formatEntryDate(entry.entry_date)}</span>
              <span className="block text-xs text-ink-muted">
                {formatRelativeDays(entry.created_at)}
              </span>
            </td>
            <td className={CELL}>
              <span className="block text-ink">{entry.what_for}</span>
              <span className="block text-xs text-ink-muted">
                {KIND_NOTES[entry.kind] ?? entry.kind}
              </span>
            </td>
            <td className={CELL}>{entry.category || '—'}</td>
            <td className={CELL}>{KIND_LABELS[entry.kind] ?? entry.kind}</td>
            <td
              className={`${CELL} font-medium whitespace-nowrap ${entry.direction === 'in' ? 'text-green-600' : 'text-red-600'}`}
            >
              {entry.direction === 'in' ? '+' : '-'}
              {formatRupees(entry.amount)}
            </td>
            <td className={`${CELL} whitespace-nowrap`}>{formatRupees(balance)}</td>
            {canDelete && (
              <td className={CELL}>
                <button
                  type="button"
                  onClick={() => void remove(entry)}
                  className="text-sm font-medium whitespace-nowrap text-red-600 hover:underline"
                >
                  Delete entry
                </button>
              </td>
            )}
          </tr>
        ))}
      </MoneyTable>
      <PettyCashDialog
        open={dialog !== null}
        mode={dialog ?? 'spend'}
        currentBalance={figures.balance}
        clinicId={drawerClinicId}
        onClose={() => setDialog(null)}
        onSaved={changed}
      />
      <EntryDrillDownPanel
        drillDown={drill && drawerDrillDown(drill.card, drawer.rows, drill.period)}
        period={drill?.period ?? 'all'}
        onPeriodChange={(period) => setDrill((current) => current && { ...current, period })}
        onClose={() => setDrill(null)}
      />
    </div>
  );
}
