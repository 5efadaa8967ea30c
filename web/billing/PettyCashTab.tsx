/**
 * The finance page's "Petty cash" tab: the cash drawer (the float) with its figures, its
 * entries and the dialogs that write them. The page reads the drawer with its other lists, so
 * one reload serves the figures, the cash book and the drill-down panel.
 *
 * Props:
 * - `clinicId`: the clinic the drawer is filed under: the current clinic's root (the clinic
 *   itself when it has no parent). The page reads and the dialog writes entries filed under
 *   it, so a branch sees what it records. Until the root is known the current clinic stands in.
 * - `entries`: the drawer, oldest first; `loading`: true until the first read has answered.
 * - `search`, `onSearchChange`: the page's one search text, shared by its tabs.
 * - `onChanged`: called after an entry is recorded or removed, so the page reloads the drawer
 *   and what depends on it (a spend also writes its cash-book row).
 * - `onDrillDown`: opens the page's breakdown of a drawer card.
 */
import { ReadFailed } from '../foundation/ui/ReadFailed';
import { ChevronDown } from 'lucide-react';
import { useCallback, useMemo, useRef, useState } from 'react';
import { usePressOutside } from '../foundation/layout/usePressOutside';
import { usePermissions } from '../foundation/permissions/usePermissions';
import type { PettyCashEntryRow } from './billingRecords';
import {
  drawerFigures,
  drawerRows,
  KIND_LABELS,
  KIND_NOTES,
  type DrawerRow,
  type PettyCashMode,
} from './drawerEntries';
import { formatRelativeDays } from './financeDates';
import type { DrillDownKind } from './financeDrillDown';
import { formatRupees, formatRupeesWhole } from './formatRupees';
import {
  dangerLink,
  EntryDateCell,
  FigureCard,
  FinanceList,
  plainButton,
  primaryButton,
  SearchField,
  SignedAmount,
  TwoLines,
} from './FinanceUi';
import { PettyCashDialog } from './PettyCashDialog';
import { useConfirmedRemoval } from './useConfirmedRemoval';

export interface PettyCashTabProps {
  clinicId: string;
  entries: readonly PettyCashEntryRow[];
  loading: boolean;
  /** Why the drawer could not be read; its figures are then not shown. */
  error: string | null;
  /** Reads the drawer again after a failed read. */
  onRetry(): void;
  search: string;
  onSearchChange(search: string): void;
  onChanged(): void;
  onDrillDown(kind: Extract<DrillDownKind, 'drawer' | 'spent' | 'toppedUp'>): void;
}

const entryId = (row: DrawerRow<PettyCashEntryRow>) => row.entry.id;

const MORE_ITEMS: { mode: PettyCashMode; label: string; hint: string }[] = [
  { mode: 'adjust', label: 'Adjust the float', hint: 'When the drawer and the record disagree' },
  { mode: 'close', label: 'Close the day', hint: 'Count the drawer, record the difference' },
];

export function PettyCashTab({
  clinicId,
  entries,
  loading,
  error,
  onRetry,
  search,
  onSearchChange,
  onChanged,
  onDrillDown,
}: PettyCashTabProps) {
  const { can } = usePermissions();
  const removeRow = useConfirmedRemoval();
  const [dialog, setDialog] = useState<PettyCashMode | null>(null);
  const [menuOpen, setMenuOpen] = useState(false);
  const menuRef = useRef<HTMLDivElement>(null);
  const closeMenu = useCallback(() => setMenuOpen(false), []);
  usePressOutside(menuRef, menuOpen, closeMenu);

  const figures = useMemo(() => drawerFigures(entries), [entries]);
  const rows = useMemo(() => drawerRows(entries, search), [entries, search]);
  const canWrite = can('finance', 'write');
  const canDelete = can('finance', 'delete');

  const open = (mode: PettyCashMode) => {
    setMenuOpen(false);
    setDialog(mode);
  };

  const remove = (entry: PettyCashEntryRow) =>
    removeRow({
      question: 'Remove this entry?',
      table: 'petty_cash_entries',
      id: entry.id,
      failure: 'Could not remove entry',
      done: 'Entry removed.',
      afterwards: onChanged,
    });

  const head = ['Date', 'What for', 'Category', 'Kind', 'In / Out', 'Balance'];
  if (canDelete) head.push('Actions');

  return (
    <div className="flex flex-col gap-4">
      {error && <ReadFailed message="Could not load the drawer." onRetry={onRetry} />}
      <div className="grid gap-3 sm:grid-cols-3">
        <FigureCard
          title="In the drawer"
          value={error ? '—' : formatRupeesWhole(figures.balance)}
          caption="Every top-up, less every spend. Nothing else goes into this figure."
          onOpen={() => onDrillDown('drawer')}
        />
        <FigureCard
          title="Spent"
          value={error ? '—' : formatRupeesWhole(figures.spent)}
          caption="Anything paid out of the drawer shows here, and in your ledger as a cash expense."
          onOpen={() => onDrillDown('spent')}
        />
        <FigureCard
          title="Topped up"
          value={error ? '—' : formatRupeesWhole(figures.toppedUp)}
          caption="Money moved from the bank into the drawer. Not an expense — counting it would book the same rupee twice."
          onOpen={() => onDrillDown('toppedUp')}
        />
      </div>
      <div className="flex flex-wrap items-center gap-2">
        <SearchField value={search} onChange={onSearchChange} placeholder="Search the drawer..." />
        {canWrite && (
          <>
            <div ref={menuRef} className="relative">
              <button
                type="button"
                aria-haspopup="menu"
                aria-expanded={menuOpen}
                onClick={() => setMenuOpen((current) => !current)}
                className={plainButton}
              >
                More
                <ChevronDown aria-hidden="true" className="h-4 w-4" />
              </button>
              {menuOpen && (
                <div
                  role="menu"
                  className="absolute left-0 z-20 mt-1 w-64 overflow-hidden rounded-xl border border-gray-200 bg-white shadow-lg sm:right-0 sm:left-auto"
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
                      <span className="block text-xs text-gray-500">{item.hint}</span>
                    </button>
                  ))}
                </div>
              )}
            </div>
            <button type="button" onClick={() => open('spend')} className={plainButton}>
              Record a spend
            </button>
            <button type="button" onClick={() => open('topup')} className={primaryButton}>
              Top up the float
            </button>
          </>
        )}
      </div>
      <FinanceList
        error={error}
        loading={loading}
        empty={{ title: 'No petty cash entries found.' }}
        label="Petty cash"
        head={head}
        rows={rows}
        rowKey={entryId}
        row={({ entry, balance }) => ({
          cells: [
            <EntryDateCell
              entryDate={entry.entry_date}
              under={formatRelativeDays(entry.created_at)}
            />,
            <TwoLines top={entry.what_for} under={KIND_NOTES[entry.kind] ?? entry.kind} />,
            entry.category || '—',
            <span className="whitespace-nowrap">{KIND_LABELS[entry.kind] ?? entry.kind}</span>,
            <SignedAmount direction={entry.direction} amount={entry.amount} />,
            <span className="whitespace-nowrap text-ink">{formatRupees(balance)}</span>,
            ...(canDelete
              ? [
                  <button
                    type="button"
                    onClick={() => void remove(entry)}
                    className={`${dangerLink} whitespace-nowrap`}
                  >
                    Delete entry
                  </button>,
                ]
              : []),
          ],
        })}
      />
      <PettyCashDialog
        open={dialog !== null}
        mode={dialog ?? 'spend'}
        currentBalance={figures.balance}
        clinicId={clinicId}
        onClose={() => setDialog(null)}
        onSaved={onChanged}
      />
    </div>
  );
}
