import { Columns3, Download, MoreHorizontal, Plus, Search, Upload } from 'lucide-react';
import { useCallback, useMemo, useRef, useState, type ReactNode } from 'react';
import { usePressOutside } from '../foundation/layout/usePressOutside';
import { PageHeader } from '../foundation/ui/PageHeader';
import { FilterPanel } from './FilterPanel';
import { PatientCards } from './PatientCards';
import { drawnColumns, type PatientColumnKey } from './patientColumns';
import {
  differsFromStart,
  distinctValues,
  matchesFilters,
  type PatientListFilters,
} from './patientListFilters';
import {
  buildSearchIndex,
  lastVisits,
  matchesSearch,
  patientPlaces,
  patientsBookedOn,
  type AppointmentRow,
  type PatientRow,
} from './patientRecords';
import { PatientTable, type PatientRowActions } from './PatientTable';
import { TodayCalendar } from './TodayCalendar';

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
  patients: readonly PatientRow[];
  appointments: readonly AppointmentRow[];
  loading: boolean;
  narrow: boolean;
  state: PatientListState;
  onStateChange(change: Partial<PatientListState>): void;
  onRefresh(): void;
  onCall(patient: PatientRow): void;
  /** Null when the user may not register patients. */
  onCreate: (() => void) | null;
  onImport: (() => void) | null;
  onExport(): void;
  onChooseColumns(): void;
}

/**
 * The patients the tab shows, in list order. Today's: those booked on the picked day,
 * ignoring the filters; All: those passing the filters. Both honour the search.
 */
function useShownPatients(props: PatientListViewProps) {
  const { patients, appointments, state } = props;
  const index = useMemo(() => buildSearchIndex(patients), [patients]);
  const booked = useMemo(
    () => patientsBookedOn(appointments, state.pickedDate),
    [appointments, state.pickedDate],
  );
  return useMemo(() => {
    // The whole list as it stands: no pass, and no 50,000-row copy to collect afterwards.
    if (!state.search && state.tab === 'all' && !differsFromStart(state.filters)) return patients;
    const now = new Date();
    const lowerText = state.search.toLowerCase();
    const shown: PatientRow[] = [];
    for (const entry of index) {
      if (!matchesSearch(entry, state.search, lowerText)) continue;
      if (
        state.tab === 'todays'
          ? !booked.has(entry.patient.id)
          : !matchesFilters(entry.patient, state.filters, now)
      ) {
        continue;
      }
      shown.push(entry.patient);
    }
    return shown;
  }, [patients, index, booked, state.search, state.tab, state.filters]);
}

export function PatientListView(props: PatientListViewProps) {
  const { patients, appointments, state, narrow, loading } = props;
  const shown = useShownPatients(props);
  const places = useMemo(() => patientPlaces(patients), [patients]);
  const lastVisit = useMemo(() => lastVisits(appointments), [appointments]);
  const genders = useMemo(() => distinctValues(patients, 'gender'), [patients]);
  const treatments = useMemo(() => distinctValues(patients, 'treatment'), [patients]);
  const filtered = state.tab === 'all' && differsFromStart(state.filters);
  const count = patients.length;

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
        genders={genders}
        treatments={treatments}
        onApply={(filters) => props.onStateChange({ filters })}
        trigger={trigger}
      />
    );

  const rows: ReactNode = loading ? (
    <p className="py-16 text-center text-sm text-ink-muted">Loading...</p>
  ) : shown.length === 0 ? (
    <div className="rounded-2xl border border-dashed border-gray-300 py-16 text-center dark:border-slate-700">
      <p className="font-medium text-ink dark:text-white">No patients found</p>
      <p className="mt-1 text-sm text-ink-muted">
        Add your first patient, or adjust your search to find someone.
      </p>
    </div>
  ) : narrow ? (
    <PatientCards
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
          <p className="text-sm text-ink-muted">Total: {count}</p>
        </div>
        {tabs}
        <div className="flex items-center gap-2">
          {search('Search patients by name, phone or ID...')}
          {dayOrFilter('icon')}
        </div>
        {rows}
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
        refreshing={loading}
      />
      <div className="flex flex-wrap items-center justify-between gap-3">
        {tabs}
        <span className="text-sm text-ink-muted">
          {count} patient{count === 1 ? '' : 's'}
        </span>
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
