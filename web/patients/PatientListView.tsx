import { Columns3, Download, MoreHorizontal, Plus, Search, Upload } from 'lucide-react';
import { useCallback, useMemo, useRef, useState, type ReactNode } from 'react';
import { usePressOutside } from '../foundation/layout/usePressOutside';
import { PageHeader } from '../foundation/ui/PageHeader';
import { FilterPanel } from './FilterPanel';
import { PatientCards } from './PatientCards';
import { drawnColumns, type PatientColumnKey } from './patientColumns';
import type { ListedPatient } from './patientData';
import { differsFromStart, type PatientListFilters } from './patientListFilters';
import type { PatientRow } from './patientRecords';
import { PatientTable, type PatientRowActions } from './PatientTable';
import { TodayCalendar } from './TodayCalendar';
import { SectionLoader } from '../foundation/ui/Spinner';

export type PatientTab = 'todays' | 'all';

/** What the list keeps while a profile is open: it is all still there on the way back. */
export interface PatientListState {
  tab: PatientTab;
  search: string;
  pickedDate: string;
  filters: PatientListFilters;
  columns: PatientColumnKey[];
  widths: Record<PatientColumnKey, number>;
}

export interface PatientListViewProps extends PatientRowActions {
  /** The rows read so far of what the tab, search and filters select, in list order. */
  rows: readonly ListedPatient[];
  /** How many patients the clinic has; null when not known. */
  total: number | null;
  genders: readonly string[];
  treatments: readonly string[];
  loading: boolean;
  /** A reload is on its way; the rows held stay shown meanwhile. */
  refreshing: boolean;
  /** Every row the query selects has been read. */
  complete: boolean;
  /** The list's last read failed. */
  failed: boolean;
  onRetry(): void;
  /** The list shows its last rows: the next page is wanted. */
  onEndReached(): void;
  narrow: boolean;
  state: PatientListState;
  onStateChange(change: Partial<PatientListState>): void;
  onRefresh(): void;
  onCall(patient: PatientRow): void;
  /** Null when the user may not register patients. */
  onCreate: (() => void) | null;
  onImport: (() => void) | null;
  onExport(): void;
  /** Patients written so far while an export runs; null when none runs. */
  exported: number | null;
  onChooseColumns(): void;
}

export function PatientListView(props: PatientListViewProps) {
  const { rows: shown, state, narrow, loading } = props;
  // A list that could not be read shows no count beside its failure.
  const count = props.failed ? null : props.total;
  const places = useMemo(() => placesOf(shown), [shown]);
  const lastVisit = useMemo(() => lastVisitsOf(shown), [shown]);
  const filtered = state.tab === 'all' && differsFromStart(state.filters);

  const tabs = (
    <div
      role="tablist"
      aria-label="Patient lists"
      className="flex gap-1 rounded-xl bg-gray-100 p-1 dark:bg-slate-800"
    >
      {(
        [
          ['todays', "Today's Patients"],
          ['all', 'All Patients'],
        ] as const
      ).map(([tab, label]) => (
        <button
          key={tab}
          type="button"
          role="tab"
          aria-selected={state.tab === tab}
          onClick={() => props.onStateChange({ tab })}
          className={`flex-1 rounded-lg px-4 py-1.5 text-sm font-medium whitespace-nowrap ${
            state.tab === tab
              ? 'bg-white text-brand-700 shadow-sm dark:bg-slate-900 dark:text-brand-200'
              : 'text-ink-muted hover:text-ink dark:hover:text-white'
          }`}
        >
          {label}
        </button>
      ))}
    </div>
  );

  const search = (placeholder: string) => (
    <div className="relative min-w-0 flex-1">
      <Search
        aria-hidden="true"
        className="pointer-events-none absolute top-1/2 left-3 h-4 w-4 -translate-y-1/2 text-ink-muted"
      />
      <input
        type="search"
        name="patient-search-nofill"
        aria-label="Search patients"
        autoComplete="off"
        autoCorrect="off"
        spellCheck={false}
        value={state.search}
        placeholder={placeholder}
        onChange={(event) => props.onStateChange({ search: event.target.value })}
        className="w-full rounded-xl border border-gray-200 bg-white py-2 pr-3 pl-9 text-sm text-ink focus:border-brand-500 focus:ring-2 focus:ring-brand-100 focus:outline-none dark:border-slate-700 dark:bg-slate-900 dark:text-slate-200"
      />
    </div>
  );

  const dayOrFilter = (trigger: 'button' | 'icon') =>
    state.tab === 'todays' ? (
      <TodayCalendar
        picked={state.pickedDate}
        onPick={(pickedDate) => props.onStateChange({ pickedDate })}
        trigger={trigger}
      />
    ) : (
      <FilterPanel
        applied={state.filters}
        active={filtered}
        genders={props.genders}
        treatments={props.treatments}
        onApply={(filters) => props.onStateChange({ filters })}
        trigger={trigger}
      />
    );

  const failure = props.failed && <ListFailure onRetry={props.onRetry} />;
  const rows: ReactNode = loading ? (
    <SectionLoader size="line" className="py-16 text-center text-sm text-ink-muted">
      Loading...
    </SectionLoader>
  ) : failure && shown.length === 0 ? (
    failure
  ) : shown.length === 0 && props.complete ? (
    <div className="rounded-2xl border border-dashed border-gray-300 py-16 text-center dark:border-slate-700">
      <p className="font-medium text-ink dark:text-white">No patients found</p>
      <p className="mt-1 text-sm text-ink-muted">
        Add your first patient, or adjust your search to find someone.
      </p>
    </div>
  ) : narrow ? (
    <PatientCards
      onEndReached={props.onEndReached}
      complete={props.complete}
      patients={shown}
      places={places}
      lastVisit={lastVisit}
      onOpen={props.onOpen}
      onEdit={props.onEdit}
      onDelete={props.onDelete}
      onCall={props.onCall}
    />
  ) : (
    <PatientTable
      onEndReached={props.onEndReached}
      complete={props.complete}
      patients={shown}
      columns={drawnColumns(state.columns)}
      widths={state.widths}
      onResize={(key, width) => props.onStateChange({ widths: { ...state.widths, [key]: width } })}
      places={places}
      lastVisit={lastVisit}
      now={new Date()}
      onOpen={props.onOpen}
      onEdit={props.onEdit}
      onDelete={props.onDelete}
    />
  );

  if (narrow) {
    return (
      <div className="space-y-4">
        <div>
          <h1 className="text-2xl font-bold text-ink dark:text-white">Patients</h1>
          {count !== null && <p className="text-sm text-ink-muted">Total: {count}</p>}
        </div>
        {tabs}
        <div className="flex items-center gap-2">
          {search('Search patients by name, phone or ID...')}
          {dayOrFilter('icon')}
        </div>
        {rows}
        {shown.length > 0 && failure}
        {props.onCreate && (
          <button
            type="button"
            onClick={props.onCreate}
            className="flex w-full items-center justify-center gap-2 rounded-xl bg-brand-600 py-3 text-sm font-semibold text-white hover:bg-brand-700"
          >
            <Plus aria-hidden="true" className="h-4 w-4" />
            Add Patient
          </button>
        )}
      </div>
    );
  }

  return (
    <div className="space-y-4">
      <PageHeader
        title="Patients"
        subtitle="Everyone registered at your clinic"
        onRefresh={props.onRefresh}
        refreshing={loading || props.refreshing}
      />
      <div className="flex flex-wrap items-center justify-between gap-3">
        {tabs}
        <div className="flex items-center gap-4 text-sm text-ink-muted">
          {props.exported !== null && (
            <span role="status">
              Exporting patients... {props.exported}
              {count !== null && ` of ${count}`}
            </span>
          )}
          {count !== null && (
            <span>
              {count} patient{count === 1 ? '' : 's'}
            </span>
          )}
        </div>
      </div>
      <div className="flex items-center gap-2">
        {search(
          state.tab === 'todays'
            ? "Search today's patients..."
            : 'Search all patients by name or phone...',
        )}
        {dayOrFilter('button')}
        <MoreMenu
          onExport={props.onExport}
          onImport={props.onImport}
          onChooseColumns={props.onChooseColumns}
        />
        {props.onCreate && (
          <button
            type="button"
            onClick={props.onCreate}
            className="flex items-center gap-2 rounded-xl bg-brand-600 px-4 py-2 text-sm font-semibold whitespace-nowrap text-white hover:bg-brand-700"
          >
            <Plus aria-hidden="true" className="h-4 w-4" />
            Create Patient
          </button>
        )}
      </div>
      {rows}
      {shown.length > 0 && failure}
    </div>
  );
}

const placesOf = (rows: readonly ListedPatient[]) =>
  new Map(rows.flatMap((row) => (row.place === null ? [] : [[row.id, row.place] as const])));

const lastVisitsOf = (rows: readonly ListedPatient[]) =>
  new Map(rows.flatMap((row) => (row.last_visit ? [[row.id, row.last_visit] as const] : [])));

/** The list's failed read, said in its place: never drawn as an empty clinic. */
function ListFailure({ onRetry }: { onRetry(): void }) {
  return (
    <div
      role="alert"
      className="space-y-3 rounded-2xl border border-red-200 bg-red-50 p-6 text-center text-sm text-red-800 dark:border-red-900 dark:bg-red-950 dark:text-red-200"
    >
      <p>Could not load patients.</p>
      <button
        type="button"
        onClick={onRetry}
        className="rounded-lg border border-red-300 bg-white px-3 py-1.5 font-medium text-red-800 hover:bg-red-100 dark:border-red-800 dark:bg-slate-900 dark:text-red-200"
      >
        Try again
      </button>
    </div>
  );
}

function MoreMenu(props: {
  onExport(): void;
  onImport: (() => void) | null;
  onChooseColumns(): void;
}) {
  const [open, setOpen] = useState(false);
  const boxRef = useRef<HTMLDivElement | null>(null);
  const close = useCallback(() => setOpen(false), []);
  usePressOutside(boxRef, open, close);
  const choose = (action: () => void) => () => {
    setOpen(false);
    action();
  };
  return (
    <div ref={boxRef} className="relative">
      <button
        type="button"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
        className="flex items-center gap-2 rounded-xl border border-gray-200 bg-white px-3 py-2 text-sm font-medium text-ink dark:border-slate-700 dark:bg-slate-900 dark:text-slate-200"
      >
        <MoreHorizontal aria-hidden="true" className="h-4 w-4" />
        More
      </button>
      {open && (
        <div
          role="menu"
          className="absolute top-full right-0 z-30 mt-2 w-72 overflow-hidden rounded-2xl border border-gray-200 bg-white py-1 shadow-xl dark:border-slate-700 dark:bg-slate-900"
        >
          <MenuItem
            icon={<Download aria-hidden="true" className="h-4 w-4" />}
            label="Export to CSV"
            line="Every row your filters select"
            onClick={choose(props.onExport)}
          />
          {props.onImport && (
            <MenuItem
              icon={<Upload aria-hidden="true" className="h-4 w-4" />}
              label="Import patients"
              line="From a spreadsheet, with a preview first"
              onClick={choose(props.onImport)}
            />
          )}
          <MenuItem
            icon={<Columns3 aria-hidden="true" className="h-4 w-4" />}
            label="Choose columns"
            line="Show, hide, and reset the layout"
            onClick={choose(props.onChooseColumns)}
          />
        </div>
      )}
    </div>
  );
}

function MenuItem(props: { icon: ReactNode; label: string; line: string; onClick(): void }) {
  return (
    <button
      type="button"
      role="menuitem"
      onClick={props.onClick}
      className="flex w-full items-start gap-3 px-4 py-2.5 text-left hover:bg-gray-50 dark:hover:bg-slate-800"
    >
      <span className="mt-0.5 text-ink-muted">{props.icon}</span>
      <span>
        <span className="block text-sm font-medium text-ink dark:text-white">{props.label}</span>
        <span className="block text-xs text-ink-muted">{props.line}</span>
      </span>
    </button>
  );
}
