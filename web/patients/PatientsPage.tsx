import { useCallback, useEffect, useEffectEvent, useRef, useState } from 'react';
import { CasePaperWorkspace } from '../clinical/CasePaperWorkspace';
import { useCurrentClinic } from '../foundation/clinic/useCurrentClinic';
import { usePermissions } from '../foundation/permissions/usePermissions';
import { GuardedDeleteDialog } from '../foundation/security/GuardedDeleteDialog';
import { useClinicSettingsRead } from '../foundation/security/useClinicSettingsRead';
import type { PatientsPageProps } from '../foundation/shell/pageProps';
import { ReadFailed } from '../foundation/ui/ReadFailed';
import { useToast } from '../foundation/ui/ToastProvider';
import { ColumnChooser } from './ColumnChooser';
import { ImportPatientsDialog } from './ImportPatientsDialog';
import { downloadTextFile } from '../foundation/csv/csvText';
import { exportFileName } from './patientCsv';
import { exportPatientsText } from './patientExport';
import { deletePatientRow, readCasePapers, readPatient, readPatientPlace } from './patientData';
import { loadPatientColumns, savePatientColumns, startingWidths } from './patientColumns';
import { PatientCreatedPrompt } from './PatientCreatedPrompt';
import { PatientFormDialog } from './PatientFormDialog';
import { START_FILTERS } from './patientListFilters';
import { PatientListView, type PatientListState } from './PatientListView';
import { localDateKey, shownPatientNumber, type PatientRow } from './patientRecords';
import { PatientFile, START_FILE_CHOICES, type FileChoices } from './PatientFile';
import { NO_CLINIC_VALUES, type ClinicValues } from './patientMessages';
import type { ProfileTab } from './PatientProfile';
import { readClinicValues } from './profileFileData';
import { startingDentition } from './profileRecords';
import { useConfirmedDeletion } from './useConfirmedDeletion';
import { useProfileLists } from './useProfileLists';
import { useNarrowScreen } from './useNarrowScreen';
import { usePatientList } from './usePatientList';
import { workspaceNavigate } from './workspaceNavigate';

/** The patient whose profile is shown, with the profile's own view choices. */
interface ProfileState {
  patient: PatientRow;
  tab: ProfileTab;
  dentition: 'adult' | 'child';
  /** Counts the openings: each one starts the file's upload note and messages afresh. */
  openCount: number;
}

const NO_CHOICES: string[] = [];

interface OpenCasePaper {
  /** null: a new case paper. */
  id: string | null;
  visitNumber: number;
}

/** The clinic's patient register: list, registration, import and export, profile, visit. */
export function PatientsPage({
  openNewOnMount,
  onOpenedNew,
  startVisitPatientId,
  onStartedVisit,
  urlPatientId,
  onProfileChange,
  onNavigate,
  onBookAppointment,
}: PatientsPageProps) {
  const { clinicId, rootClinicId } = useCurrentClinic();
  const { can } = usePermissions();
  const { showToast } = useToast();
  const narrow = useNarrowScreen();

  // Opened on one patient (by the address or to start a visit), the page reads that patient
  // and their place alone; the list is read once it is first shown.
  const wantedId = urlPatientId ?? startVisitPatientId ?? null;
  const [listShown, setListShown] = useState(() => wantedId === null);
  if (wantedId === null && !listShown) setListShown(true);
  const [lone, setLone] = useState<{ patient: PatientRow; place: number | null } | null>(null);
  // Why the patient asked for could not be read; the page says so rather than show the list.
  const [loneFailed, setLoneFailed] = useState<string | null>(null);
  const [loneTurn, setLoneTurn] = useState(0);
  const [list, setList] = useState<PatientListState>(() => ({
    tab: 'todays',
    search: '',
    pickedDate: localDateKey(new Date()),
    filters: START_FILTERS,
    columns: loadPatientColumns(window.localStorage),
    widths: startingWidths(),
  }));
  const [chooserOpen, setChooserOpen] = useState(false);
  const [importOpen, setImportOpen] = useState(false);
  const [form, setForm] = useState<{ editing: PatientRow | null } | null>(null);
  const [justCreated, setJustCreated] = useState<PatientRow | null>(null);
  const [profile, setProfile] = useState<ProfileState | null>(null);
  const [openCasePaper, setOpenCasePaper] = useState<OpenCasePaper | null>(null);
  const security = useClinicSettingsRead();
  const profileRequest = useRef(0);
  const profileShown = useRef<string | null>(null);
  const profileLists = useProfileLists();
  const { lists, loading: listsLoading, failed: listsFailed } = profileLists;
  const [fileChoices, setFileChoices] = useState<FileChoices>(START_FILE_CHOICES);
  const [clinicValues, setClinicValues] = useState<ClinicValues>(NO_CLINIC_VALUES);

  const mayCreate = can('patients', 'write');
  const mayEdit = can('patients', 'edit');
  const mayDelete = can('patients', 'delete');

  const patientList = usePatientList(list, { clinicId, rootClinicId }, listShown);
  const { rows: listed, reload: reloadList, error: listError } = patientList;

  const loadPatientList = useCallback(async () => {
    if (!clinicId || !rootClinicId) return;
    await reloadList();
  }, [clinicId, rootClinicId, reloadList]);

  const failure = listError ?? patientList.summaryError;
  useEffect(() => {
    if (failure) showToast(`Could not load patients: ${failure}`, 'error');
  }, [failure, showToast]);

  // A patient asked for by the address or a visit that the rows read so far do not hold.
  const wantedHeld = wantedId !== null && listed.some((row) => row.id === wantedId);
  const loneHeld = lone !== null && lone.patient.id === wantedId;
  useEffect(() => {
    if (!wantedId || wantedHeld || loneHeld || !rootClinicId) return;
    let current = true;
    setLoneFailed(null);
    void (async () => {
      const { data, error } = await readPatient(wantedId);
      if (!current) return;
      if (error) {
        setLoneFailed(error.message);
        return;
      }
      if (!data) {
        // No such patient: the list shows instead.
        setListShown(true);
        return;
      }
      const place = await readPatientPlace(rootClinicId, data);
      if (current) setLone({ patient: data, place: place.data });
    })();
    return () => {
      current = false;
    };
  }, [wantedId, wantedHeld, loneHeld, rootClinicId, loneTurn]);

  const findPatient = (id: string) =>
    listed.find((p) => p.id === id) ?? (lone?.patient.id === id ? lone.patient : undefined);

  useEffect(() => {
    if (clinicId) void readClinicValues(clinicId).then(setClinicValues);
  }, [clinicId]);

  const placeOf = (id: string) =>
    listed.find((row) => row.id === id)?.place ??
    (lone?.patient.id === id ? lone.place : null) ??
    undefined;

  const openPatientProfile = (patient: PatientRow, tab: ProfileTab = 'overview') => {
    profileRequest.current += 1;
    setProfile({
      patient,
      tab,
      dentition: startingDentition(patient.age),
      openCount: profileRequest.current,
    });
    onProfileChange(patient.id);
    void profileLists.reload(patient.id);
    profileShown.current = patient.id;
  };

  const closeProfile = () => {
    profileRequest.current += 1;
    profileShown.current = null;
    setProfile(null);
    setOpenCasePaper(null);
    profileLists.forget();
    onProfileChange(null);
  };

  const followAddress = useEffectEvent(() => {
    const shownId = profile?.patient.id ?? null;
    if ((urlPatientId ?? null) === shownId) return;
    if (!urlPatientId) {
      profileRequest.current += 1;
      profileShown.current = null;
      setProfile(null);
      setOpenCasePaper(null);
      profileLists.forget();
      return;
    }
    const patient = findPatient(urlPatientId);
    if (patient) openPatientProfile(patient);
  });
  useEffect(() => followAddress(), [urlPatientId, listed, lone]);

  const startingVisitFor = useRef<string | null>(null);
  const startVisit = useEffectEvent(() => {
    if (!startVisitPatientId || startingVisitFor.current === startVisitPatientId) return;
    const patient = findPatient(startVisitPatientId);
    if (!patient) return;
    startingVisitFor.current = startVisitPatientId;
    openPatientProfile(patient, 'cases');
    const request = profileRequest.current;
    void readCasePapers(patient.id).then(({ data, error }) => {
      startingVisitFor.current = null;
      // The visit's number counts the patient's visits: without them no visit is started.
      if (error) showToast(`Could not start the visit: ${error.message}`, 'error');
      // The user may have gone to another patient while the papers were read.
      else if (request === profileRequest.current) {
        setOpenCasePaper({ id: null, visitNumber: (data?.length ?? 0) + 1 });
      }
      onStartedVisit();
    });
  });
  useEffect(() => startVisit(), [startVisitPatientId, listed, lone]);

  const openNew = useEffectEvent(() => {
    if (!openNewOnMount) return;
    setForm({ editing: null });
    onOpenedNew();
  });
  useEffect(() => openNew(), [openNewOnMount]);

  // Patients written so far while an export runs.
  const [exported, setExported] = useState<number | null>(null);
  const exportPatientsCsv = async () => {
    if (exported !== null) return;
    setExported(0);
    const now = new Date();
    const { data, error } = await exportPatientsText(localDateKey(now), setExported);
    setExported(null);
    if (error || data === null) {
      showToast(`Could not export patients: ${error?.message ?? 'no answer'}`, 'error');
      return;
    }
    downloadTextFile(exportFileName(now), data);
    showToast('Patients exported successfully.');
  };

  const callPatient = (patient: PatientRow) => {
    window.location.href = `tel:${patient.phone ?? ''}`;
  };

  const patientDeletion = useConfirmedDeletion<PatientRow>(
    (id) => deletePatientRow(id),
    { failure: 'Could not delete patient', done: 'Patient deleted.' },
    (patient) => {
      if (profile?.patient.id === patient.id) closeProfile();
      void loadPatientList();
    },
  );

  const startFirstCasePaper = (patient: PatientRow) => {
    setJustCreated(null);
    openPatientProfile(patient, 'cases');
    setOpenCasePaper({ id: null, visitNumber: 1 });
  };

  const dialogs = (
    <>
      <GuardedDeleteDialog
        open={patientDeletion.pending !== null}
        title="Delete this patient?"
        description={
          <>
            <strong>{patientDeletion.pending?.name}</strong> and everything on their file goes with
            them: case papers, x-rays, prescriptions, bills and any payments already recorded. This
            cannot be undone.
          </>
        }
        confirmLabel={patientDeletion.deleting ? 'Deleting...' : 'Delete patient'}
        security={security}
        onCancel={() => patientDeletion.setPending(null)}
        onConfirmed={patientDeletion.confirm}
      />
      {form && (
        <PatientFormDialog
          editing={form.editing}
          rootClinicId={rootClinicId}
          onClose={() => setForm(null)}
          onSaved={(outcome) => {
            setForm(null);
            void loadPatientList();
            if (form.editing) {
              showToast('Patient details updated successfully.');
              const edited = form.editing.id;
              setProfile((current) =>
                current?.patient.id === edited
                  ? { ...current, patient: { ...current.patient, ...outcome.row } }
                  : current,
              );
            } else {
              showToast('Patient registered successfully.');
              setJustCreated({
                ...(outcome.row as Omit<PatientRow, 'id'>),
                id: outcome.id,
                created_at: new Date().toISOString(),
              } as PatientRow);
            }
          }}
          onSavedAndNext={() => {
            void loadPatientList();
            showToast('Patient added. Add the next one.');
          }}
        />
      )}
    </>
  );

  if (profile && openCasePaper) {
    return (
      <CasePaperWorkspace
        patient={profile.patient}
        casePaperId={openCasePaper.id}
        visitNumber={openCasePaper.visitNumber}
        onNavigate={workspaceNavigate(onNavigate)}
        onClose={() => {
          setOpenCasePaper(null);
          // Read on every close: the workspace's Close after an explicit save reports none.
          void profileLists.reload(profile.patient.id, 'casePapers');
        }}
      />
    );
  }

  if (profile) {
    const patient = profile.patient;
    const now = new Date();
    return (
      <>
        <PatientFile
          patient={patient}
          patientNumber={shownPatientNumber(placeOf(patient.id))}
          openCount={profile.openCount}
          tab={profile.tab}
          dentition={profile.dentition}
          onDentitionChange={(dentition) =>
            setProfile((current) => current && { ...current, dentition })
          }
          narrow={narrow}
          now={now}
          lists={lists}
          loading={listsLoading}
          failed={listsFailed}
          reload={(only) => void profileLists.reload(patient.id, only)}
          security={security}
          clinicId={clinicId}
          clinicValues={clinicValues}
          choices={fileChoices}
          onChoicesChange={(change) => setFileChoices((current) => ({ ...current, ...change }))}
          onShowTab={(tab) => openPatientProfile(patient, tab)}
          onSwitchTab={(tab) => setProfile((current) => current && { ...current, tab })}
          onOpenCase={(id, visitNumber) => setOpenCasePaper({ id, visitNumber })}
          onBack={closeProfile}
          onCall={() => callPatient(patient)}
          onEdit={mayEdit ? () => setForm({ editing: patient }) : null}
          onDelete={mayDelete ? () => patientDeletion.setPending(patient) : null}
          onNavigate={onNavigate}
          onBook={() => onBookAppointment(patient.id)}
        />
        {dialogs}
      </>
    );
  }

  if (loneFailed !== null && wantedId !== null && !wantedHeld) {
    return (
      <ReadFailed onRetry={() => setLoneTurn((turn) => turn + 1)} className="m-4 p-6">
        <p>Could not load this patient: {loneFailed}</p>
      </ReadFailed>
    );
  }

  return (
    <>
      <PatientListView
        rows={listed}
        total={patientList.summary?.total ?? null}
        genders={patientList.summary?.genders ?? NO_CHOICES}
        treatments={patientList.summary?.treatments ?? NO_CHOICES}
        loading={patientList.loading}
        refreshing={patientList.refreshing}
        complete={patientList.complete}
        failed={failure !== null}
        onRetry={() => void loadPatientList()}
        onEndReached={patientList.loadMore}
        exported={exported}
        narrow={narrow}
        state={list}
        onStateChange={(change) => setList((current) => ({ ...current, ...change }))}
        onRefresh={() => void loadPatientList()}
        onOpen={(patient) => openPatientProfile(patient)}
        onEdit={mayEdit ? (patient) => setForm({ editing: patient }) : null}
        onDelete={mayDelete ? patientDeletion.setPending : null}
        onCall={callPatient}
        onCreate={mayCreate ? () => setForm({ editing: null }) : null}
        onImport={mayCreate ? () => setImportOpen(true) : null}
        onExport={() => void exportPatientsCsv()}
        onChooseColumns={() => setChooserOpen(true)}
      />
      {dialogs}
      {importOpen && (
        <ImportPatientsDialog
          rootClinicId={rootClinicId}
          onClose={() => setImportOpen(false)}
          onImported={() => void loadPatientList()}
        />
      )}
      <ColumnChooser
        open={chooserOpen}
        shown={list.columns}
        onClose={() => setChooserOpen(false)}
        onApply={(columns) => {
          setList((current) => ({ ...current, columns }));
          savePatientColumns(window.localStorage, columns);
          setChooserOpen(false);
        }}
      />
      {justCreated && (
        <PatientCreatedPrompt
          name={justCreated.name}
          onNotNow={() => setJustCreated(null)}
          onCreate={() => startFirstCasePaper(justCreated)}
        />
      )}
    </>
  );
}
