import { ArrowLeft, Pill, Save } from 'lucide-react';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { backendClient } from '../foundation/backend/backendClient';
import { useCurrentClinic } from '../foundation/clinic/useCurrentClinic';
import { usePermissions } from '../foundation/permissions/usePermissions';
import { ErrorBoundary } from '../foundation/ui/ErrorBoundary';
import { SectionLoader, Spinner } from '../foundation/ui/Spinner';
import { ReadFailed } from '../foundation/ui/ReadFailed';
import { useEscapeToClose } from '../foundation/ui/useEscapeToClose';
import { useToast } from '../foundation/ui/ToastProvider';
import { MASTER_LIST_TABLES } from '../settings/masterListTables';
import { EMPTY_RECORD, recordSnapshot, type CasePaperRecord } from './casePaperRecord';
import { CasePaperStore } from './casePaperStore';
import { ClinicalNotesCard } from './ClinicalNotesCard';
import { MasterListInput } from './MasterListInput';
import { NextVisitControl } from './NextVisitControl';
import { SoftTissueExamPanel, TmjExamPanel } from './RegionExamPanel';
import { RegionGrid } from './RegionGrid';
import { SOFT_TISSUE_REGIONS, TMJ_SIDES, type RegionExamEntry } from './regionExam';
import { isEmptyChartEntry } from './toothChanges';
import { ToothChart } from './ToothChart';
import { NOTHING_UNREAD, unreadParts, type UnreadChart } from './storedChart';
import { TreatmentPlanCard } from './TreatmentPlanCard';
import {
  buildPlanItems,
  parsePlanItemId,
  planVisitDate,
  type TreatmentPlanItem,
} from './treatmentPlan';
import type { Dentition, Numbering, ToothChartEntry } from './toothIdentity';
import { UnsavedChangesDialog } from './UnsavedChangesDialog';
import { useVisitInvoice } from './useVisitInvoice';
import { VisitInvoiceButton } from './VisitInvoiceButton';
import { buildVisitNarrative } from './visitNarrative';
import { VisitRecordsCard, type VisitRecordsHandle } from './VisitRecordsCard';
import { TREATING_DENTIST, formatVisitInstant, statusLabel } from './visitHeader';

export interface CasePaperPatient {
  id: string;
  name: string;
  age?: number | null;
  phone?: string | null;
  patient_code?: string | null;
}

export interface CasePaperWorkspaceProps {
  patient: CasePaperPatient;
  /** null opens a new visit. */
  casePaperId: string | null;
  visitNumber: number;
  /** Called with whether the visit was saved. */
  onClose: (saved: boolean) => void;
  onNavigate?: (page: string, section?: string) => void;
}

type ChartTab = 'Dental Chart' | 'Soft Tissue' | 'TMJ';
type LeaveAction = 'exit' | 'managePrices';

const EXAMINATION_LISTS = [
  {
    field: 'chiefComplaints',
    label: 'Chief Complaints',
    table: MASTER_LIST_TABLES.chief_complaints,
    placeholder: 'e.g. Pain, Swelling, Checkup',
  },
  {
    field: 'medicalHistory',
    label: 'Medical History',
    table: MASTER_LIST_TABLES.medical_history,
    placeholder: 'e.g. Diabetes, Hypertension',
  },
  {
    field: 'dentalHistory',
    label: 'Dental History',
    table: MASTER_LIST_TABLES.dental_history,
    placeholder: 'e.g. Previous RCT, Extractions',
  },
  {
    field: 'allergies',
    label: 'Allergies',
    table: MASTER_LIST_TABLES.allergies,
    placeholder: 'e.g. Penicillin, Latex',
  },
] as const;

/** The visit's workspace, covering the page that opened it until it is closed. */
export function CasePaperWorkspace({
  patient,
  casePaperId,
  visitNumber,
  onClose,
  onNavigate,
}: CasePaperWorkspaceProps) {
  const { showToast } = useToast();
  const { rootClinicId } = useCurrentClinic();
  const store = useMemo(() => new CasePaperStore(backendClient, casePaperId), [casePaperId]);

  const [record, setRecord] = useState<CasePaperRecord>(EMPTY_RECORD);
  const recordRef = useRef(record);
  recordRef.current = record;
  const [snapshot, setSnapshot] = useState('');
  const [loading, setLoading] = useState(casePaperId !== null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [unreadChart, setUnreadChart] = useState<UnreadChart>(NOTHING_UNREAD);
  const [caseId, setCaseId] = useState<string | null>(casePaperId);
  const [status, setStatus] = useState('in_progress');
  const [visitInstant, setVisitInstant] = useState(() => new Date().toISOString());
  const [saving, setSaving] = useState(false);
  // Another desk may have filed this number first; the visit then shows the one it was given.
  const [shownNumber, setShownNumber] = useState(visitNumber);
  // Saves queue behind each other; the flag stays up until the last one ends.
  const savesRunning = useRef(0);

  const [arch, setArch] = useState<Dentition>('adult');
  const [numbering, setNumbering] = useState<Numbering>('fdi');
  const [chartTab, setChartTab] = useState<ChartTab>('Dental Chart');
  const [openToothKey, setOpenToothKey] = useState<string | null>(null);
  const [openRegion, setOpenRegion] = useState<string | null>(null);
  const [openSide, setOpenSide] = useState<string | null>(null);
  const [unsavedOpen, setUnsavedOpen] = useState(false);
  const [pendingAction, setPendingAction] = useState<LeaveAction | null>(null);
  const visitTools = useRef<VisitRecordsHandle>(null);
  const { can } = usePermissions();

  const snapshotTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const mounted = useRef(true);

  const load = useCallback(async () => {
    setCaseId(casePaperId);
    if (!casePaperId) {
      setRecord(EMPTY_RECORD);
      setSnapshot(recordSnapshot(EMPTY_RECORD));
      setLoading(false);
      return;
    }
    setLoading(true);
    setLoadError(null);
    setSnapshot('');
    const outcome = await store.load();
    if (!mounted.current) return;
    let stored = EMPTY_RECORD;
    if (outcome.ok) {
      const { loaded } = outcome;
      stored = loaded.stored;
      setRecord(loaded.record);
      setUnreadChart(loaded.unreadChart);
      setStatus(loaded.status);
      if (loaded.createdAt) setVisitInstant(loaded.createdAt);
    } else {
      setRecord(EMPTY_RECORD);
      setLoadError(outcome.message);
      showToast(outcome.message, 'error');
    }
    setLoading(false);
    // Taken once the loaded state is in place, from the values as stored.
    snapshotTimer.current = setTimeout(() => setSnapshot(recordSnapshot(stored)), 0);
  }, [casePaperId, store, showToast]);

  useEffect(() => {
    mounted.current = true;
    void load();
    return () => {
      mounted.current = false;
      if (snapshotTimer.current) clearTimeout(snapshotTimer.current);
    };
  }, [load]);

  const changed = snapshot !== '' && snapshot !== recordSnapshot(record);
  // A new visit is a case paper written, a stored one a case paper changed: without that right
  // the visit is shown read-only, with nothing offered that would fail on save.
  const mayChange = can('patients', caseId === null ? 'write' : 'edit');
  const mayPrescribe = mayChange && can('patients', 'write');
  const mayRaiseInvoice = mayChange && can('finance', 'write');

  useEffect(() => {
    if (!changed) return;
    const ask = (event: BeforeUnloadEvent) => {
      event.preventDefault();
      event.returnValue = '';
    };
    window.addEventListener('beforeunload', ask);
    return () => window.removeEventListener('beforeunload', ask);
  }, [changed]);

  // A visit saved earlier in this session counts as saved on close, so the opener re-reads it.
  const savedInSession = useRef(false);
  const saveCasePaper = useCallback(async (): Promise<boolean> => {
    const saved = recordRef.current;
    savesRunning.current += 1;
    setSaving(true);
    const outcome = await store.save({
      record: saved,
      patientId: patient.id,
      visitNumber,
      visitInstant,
      rootClinicId,
    });
    savesRunning.current -= 1;
    if (savesRunning.current === 0) setSaving(false);
    if (!outcome.ok) {
      showToast(outcome.message, 'error');
      return false;
    }
    savedInSession.current = true;
    setCaseId(store.id);
    setShownNumber(store.visitNumber(visitNumber));
    setSnapshot(recordSnapshot(saved));
    if (outcome.notCopied) showToast(outcome.notCopied, 'error');
    else showToast('Clinical records saved successfully!');
    return true;
  }, [store, patient.id, visitNumber, visitInstant, rootClinicId, showToast]);

  const { dentalChart, softTissue, tmjData } = record;
  const planItems = useMemo(
    () => buildPlanItems({ dentalChart, softTissue, tmjData }),
    [dentalChart, softTissue, tmjData],
  );
  const invoice = useVisitInvoice({
    patient,
    caseId,
    rootClinicId,
    items: planItems,
    ready: !loading && !loadError,
    saveCasePaper: async () => ((await saveCasePaper()) ? store.id : null),
  });
  const editPlanItem = (item: TreatmentPlanItem) => {
    const target = parsePlanItemId(item.id);
    if (target?.source === 'tooth') {
      setChartTab('Dental Chart');
      setOpenToothKey(target.key);
    } else if (target) (target.source === 'tmj' ? setOpenSide : setOpenRegion)(target.key);
  };

  const runLeaveAction = (action: LeaveAction | null, saved: boolean) => {
    if (action === 'exit') onClose(saved || savedInSession.current);
    if (action === 'managePrices') onNavigate?.('settings', 'treatments');
  };

  const askBeforeLeaving = (action: LeaveAction) => {
    setPendingAction(action);
    setUnsavedOpen(true);
  };

  const update = <K extends keyof CasePaperRecord>(field: K, value: CasePaperRecord[K]) =>
    setRecord((current) => ({ ...current, [field]: value }));

  const changeTooth = useCallback((key: string, entry: ToothChartEntry) => {
    setRecord((current) => {
      const dentalChart = { ...current.dentalChart };
      if (isEmptyChartEntry(entry as Record<string, unknown>)) delete dentalChart[key];
      else dentalChart[key] = entry;
      return { ...current, dentalChart };
    });
  }, []);

  const saveRegion = (map: 'softTissue' | 'tmjData', key: string, entry: RegionExamEntry) =>
    setRecord((current) => ({ ...current, [map]: { ...current[map], [key]: entry } }));

  const clearOpenTooth = useCallback(() => setOpenToothKey(null), []);
  const leave = () =>
    changed || visitTools.current?.isBusy()
      ? askBeforeLeaving('exit')
      : onClose(savedInSession.current);
  // Escape leaves as the back arrow does; a panel or dialog open over the visit closes first.
  useEscapeToClose(leave);
  const managePrices = () =>
    changed ? askBeforeLeaving('managePrices') : runLeaveAction('managePrices', false);

  if (loading) {
    return (
      <div className="fixed inset-0 z-40 flex items-center justify-center bg-white dark:bg-slate-950">
        <SectionLoader size="page" />
      </div>
    );
  }

  const regionLabel = (key: string) =>
    SOFT_TISSUE_REGIONS.find((region) => region.key === key)?.label ?? key;
  const sideLabel = (key: string) => TMJ_SIDES.find((side) => side.key === key)?.label ?? 'TMJ';

  return (
    <div
      className="fixed inset-0 z-40 overflow-y-auto bg-slate-50 text-ink dark:bg-slate-950 dark:text-slate-100"
      role="dialog"
      aria-label={`Visit #${shownNumber}`}
    >
      {/* Plain blocks, not banner and main: the page under this dialog has those. */}
      <div className="sticky top-0 z-10 flex items-center gap-3 border-b border-gray-200 bg-white px-4 py-3 dark:border-slate-800 dark:bg-slate-900">
        <button
          type="button"
          onClick={leave}
          aria-label="Close"
          className="rounded-lg p-1.5 hover:bg-gray-100 dark:hover:bg-slate-800"
        >
          <ArrowLeft className="h-5 w-5" aria-hidden="true" />
        </button>
        <div className="min-w-0 flex-1">
          <div className="flex flex-wrap items-center gap-2">
            <h1 className="text-lg font-semibold">Case Paper #{shownNumber}</h1>
            <span
              className={`rounded-full px-2 py-0.5 text-xs font-semibold ${
                status === 'completed'
                  ? 'bg-green-100 text-green-800 dark:bg-green-950 dark:text-green-200'
                  : 'bg-amber-100 text-amber-800 dark:bg-amber-950 dark:text-amber-200'
              }`}
            >
              {statusLabel(status)}
            </span>
          </div>
          <p className="truncate text-sm text-ink-muted dark:text-slate-400">
            {formatVisitInstant(visitInstant)} · {patient.name} · {patient.age ?? '—'}y
          </p>
        </div>
        <div className="hidden text-right md:block">
          <p className="text-xs text-ink-muted dark:text-slate-400">Treating Dentist</p>
          <p className="text-sm font-medium">{TREATING_DENTIST}</p>
        </div>
      </div>

      <div className="mx-auto max-w-6xl space-y-4 px-3 pt-4 pb-28 sm:px-6">
        {loadError && (
          <ReadFailed onRetry={() => void load()} className="px-4 py-3">
            <p>{loadError}</p>
          </ReadFailed>
        )}

        <section className="rounded-2xl border border-gray-200 bg-white p-4 dark:border-slate-800 dark:bg-slate-900">
          <h2 className="mb-3 text-base font-semibold">Clinical Examination</h2>
          <fieldset
            disabled={!mayChange}
            className="grid min-w-0 gap-4 sm:grid-cols-2 lg:grid-cols-4"
          >
            {EXAMINATION_LISTS.map((list) => (
              <ErrorBoundary key={list.field}>
                <MasterListInput
                  label={list.label}
                  table={list.table}
                  placeholder={list.placeholder}
                  values={record[list.field]}
                  onChange={(values) => update(list.field, values)}
                />
              </ErrorBoundary>
            ))}
          </fieldset>
        </section>

        <section className="rounded-2xl border border-gray-200 bg-white p-4 dark:border-slate-800 dark:bg-slate-900">
          <div
            role="tablist"
            className="mb-4 flex gap-1 border-b border-gray-100 dark:border-slate-800"
          >
            {(['Dental Chart', 'Soft Tissue', 'TMJ'] as const).map((tab) => (
              <button
                key={tab}
                type="button"
                role="tab"
                aria-selected={chartTab === tab}
                onClick={() => setChartTab(tab)}
                className={`-mb-px border-b-2 px-3 py-2 text-sm font-medium ${
                  chartTab === tab
                    ? 'border-brand-600 text-brand-700 dark:text-brand-300'
                    : 'border-transparent text-ink-muted'
                }`}
              >
                {tab}
              </button>
            ))}
          </div>
          {/* Each record card stands alone: one that cannot be drawn leaves the rest, and Save. */}
          <ErrorBoundary key={chartTab}>
            {chartTab === 'Dental Chart' && unreadParts(unreadChart).length > 0 && (
              <p
                role="note"
                className="mb-3 rounded-lg border border-amber-300 bg-amber-50 px-3 py-2 text-sm text-amber-900 dark:border-amber-800 dark:bg-amber-950 dark:text-amber-200"
              >
                Part of this chart is stored in a form it cannot show (
                {unreadParts(unreadChart).join('; ')}). It is kept as stored when you save.
              </p>
            )}
            {chartTab === 'Dental Chart' && (
              <ToothChart
                arch={arch}
                onArchChange={setArch}
                numbering={numbering}
                onNumberingChange={setNumbering}
                data={record.dentalChart}
                onChange={changeTooth}
                readOnly={!mayChange}
                openToothKey={openToothKey}
                onOpenToothHandled={clearOpenTooth}
                onManagePriceList={managePrices}
              />
            )}
            {chartTab === 'Soft Tissue' && (
              <RegionGrid
                regions={SOFT_TISSUE_REGIONS}
                entries={record.softTissue}
                onOpen={setOpenRegion}
              />
            )}
            {chartTab === 'TMJ' && (
              <RegionGrid regions={TMJ_SIDES} entries={record.tmjData} tall onOpen={setOpenSide} />
            )}
          </ErrorBoundary>
        </section>

        <ErrorBoundary>
          <TreatmentPlanCard
            items={planItems}
            dentistName={TREATING_DENTIST}
            visitDate={planVisitDate(visitInstant)}
            onRecordChange={setRecord}
            onEdit={editPlanItem}
            readOnly={!mayChange}
          />
        </ErrorBoundary>

        <div className="grid gap-4 lg:grid-cols-2">
          <ErrorBoundary>
            <VisitRecordsCard
              ref={visitTools}
              patient={patient}
              caseId={caseId}
              record={record}
              saveCasePaper={saveCasePaper}
              readOnly={!mayPrescribe}
            />
          </ErrorBoundary>
          <fieldset disabled={!mayChange} className="min-w-0">
            <ErrorBoundary>
              <ClinicalNotesCard
                notes={record.clinicalNotes}
                onChange={(notes) => update('clinicalNotes', notes)}
                draft={() => buildVisitNarrative({ visitDate: visitInstant, ...record })}
              />
            </ErrorBoundary>
          </fieldset>
        </div>
      </div>

      <footer className="fixed inset-x-0 bottom-0 z-10 border-t border-gray-200 bg-white/95 px-4 py-3 backdrop-blur dark:border-slate-800 dark:bg-slate-900/95">
        <div className="mx-auto flex max-w-6xl flex-wrap items-center justify-end gap-2">
          {!mayChange && (
            <p className="mr-auto text-sm text-ink-muted dark:text-slate-400">
              You can view this visit but not change it.
            </p>
          )}
          {mayChange && (
            <>
              <NextVisitControl
                value={record.nextVisit}
                onChange={(next) => update('nextVisit', next)}
              />
              <button
                type="button"
                disabled={saving}
                onClick={() => void saveCasePaper()}
                className="inline-flex items-center gap-2 rounded-lg bg-brand-600 px-5 py-2 text-sm font-semibold text-white hover:bg-brand-700 disabled:opacity-60"
              >
                {saving ? <Spinner /> : <Save aria-hidden="true" className="h-4 w-4" />}
                Save
              </button>
            </>
          )}
          {mayPrescribe && (
            <button
              type="button"
              onClick={() => void visitTools.current?.openPrescription()}
              className="inline-flex items-center gap-2 rounded-lg border border-gray-300 px-4 py-2 text-sm font-semibold hover:bg-gray-50 dark:border-slate-700 dark:hover:bg-slate-800"
            >
              <Pill aria-hidden="true" className="h-4 w-4" />
              Prescription
            </button>
          )}
          {mayRaiseInvoice && invoice.invoiceRead.status === 'failed' && (
            <ReadFailed onRetry={invoice.retryInvoiceRead} className="px-3 py-2">
              <p>Could not check this visit&apos;s invoice: {invoice.invoiceRead.message}</p>
            </ReadFailed>
          )}
          {mayRaiseInvoice && (
            <VisitInvoiceButton
              busy={invoice.busy}
              hasInvoice={invoice.invoiceId !== null}
              disabled={loadError !== null || invoice.invoiceRead.status !== 'known'}
              onClick={invoice.openInvoice}
            />
          )}
        </div>
      </footer>

      {openRegion && (
        <SoftTissueExamPanel
          regionKey={openRegion}
          label={regionLabel(openRegion)}
          entry={record.softTissue[openRegion]}
          onSave={(entry) => saveRegion('softTissue', openRegion, entry)}
          onClose={() => setOpenRegion(null)}
          readOnly={!mayChange}
        />
      )}
      {openSide && (
        <TmjExamPanel
          side={openSide}
          label={sideLabel(openSide)}
          entry={record.tmjData[openSide]}
          onSave={(entry) => saveRegion('tmjData', openSide, entry)}
          onClose={() => setOpenSide(null)}
          readOnly={!mayChange}
        />
      )}
      {invoice.invoiceEditor}
      <UnsavedChangesDialog
        open={unsavedOpen}
        saving={saving}
        onSaveAndExit={async () => {
          const ok = await saveCasePaper();
          setUnsavedOpen(false);
          if (ok) {
            visitTools.current?.closeDialogs();
            runLeaveAction(pendingAction, true);
          }
          setPendingAction(null);
        }}
        onDontSave={() => {
          setUnsavedOpen(false);
          visitTools.current?.closeDialogs();
          runLeaveAction(pendingAction, true);
          setPendingAction(null);
        }}
        onCancel={() => {
          setUnsavedOpen(false);
          setPendingAction(null);
        }}
      />
    </div>
  );
}
