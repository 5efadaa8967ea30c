import { Phone, Search } from 'lucide-react';
import { useEffect, useEffectEvent, useRef, useState } from 'react';
import { CasePaperWorkspace } from '../clinical/CasePaperWorkspace';
import type { MyPatientsPageProps } from '../foundation/shell/pageProps';
import { Modal } from '../foundation/ui/Modal';
import { PageHeader } from '../foundation/ui/PageHeader';
import { PatientAvatar } from '../foundation/ui/PatientAvatar';
import { ReadFailed } from '../foundation/ui/ReadFailed';
import { SectionLoader } from '../foundation/ui/Spinner';
import { useToast } from '../foundation/ui/ToastProvider';
import { countCasePapers, readPatient, readPatientVisits } from './patientData';
import { patientKey } from './PatientTable';
import { capitalise, type PatientRow } from './patientRecords';
import { useMyPatients } from './useMyPatients';
import { useRowWindow } from '../foundation/ui/useRowWindow';
import { visitCard } from './visitCards';

interface OpenCasePaper {
  patient: PatientRow;
  casePaperId: string | null;
  visitNumber: number;
}

const ROW_HEIGHT = 72;

/** The clinician's patients: a searchable list, a sheet of visits, and the visit workspace. */
export function MyPatientsPage({
  startVisitPatientId,
  onStartedVisit,
  viewProfilePatientId,
  onViewedProfile,
}: MyPatientsPageProps) {
  const { showToast } = useToast();
  const [search, setSearch] = useState('');
  const patients = useMyPatients(search);
  const [selected, setSelected] = useState<PatientRow | null>(null);
  // The visits of the open sheet; null while they are read, or when the read failed.
  const [visits, setVisits] = useState<Record<string, unknown>[] | null>([]);
  const [visitsError, setVisitsError] = useState<string | null>(null);
  const [openCase, setOpenCase] = useState<OpenCasePaper | null>(null);
  const sheetRequest = useRef(0);

  const openSheet = async (patient: PatientRow) => {
    const request = ++sheetRequest.current;
    setSelected(patient);
    setVisits(null);
    setVisitsError(null);
    const { data, error } = await readPatientVisits(patient.id);
    // The sheet may have been closed or moved to another patient meanwhile.
    if (request !== sheetRequest.current) return;
    setVisits(error ? null : (data ?? []));
    setVisitsError(error ? error.message : null);
  };

  const closeSheet = () => {
    sheetRequest.current += 1;
    setSelected(null);
  };

  // A patient the shell hands over: from the rows read so far, else read by id (the list holds
  // every patient the clinician may read, so one found is in it; none found does nothing).
  const held = useRef(patients.rows);
  held.current = patients.rows;
  const handOver = async (patientId: string): Promise<PatientRow | null> => {
    const shown = held.current.find((p) => p.id === patientId);
    if (shown) return shown;
    const { data, error } = await readPatient(patientId);
    if (error) showToast(`Could not open the patient: ${error.message}`, 'error');
    return data ?? null;
  };

  const startingFor = useRef<string | null>(null);
  const startVisit = useEffectEvent(async (patientId: string) => {
    startingFor.current = patientId;
    const patient = await handOver(patientId);
    const count = patient ? await countCasePapers(patient.id) : null;
    startingFor.current = null;
    if (!patient) return;
    setOpenCase({ patient, casePaperId: null, visitNumber: (count ?? 0) + 1 });
    onStartedVisit();
  });
  useEffect(() => {
    if (startVisitPatientId && startingFor.current !== startVisitPatientId)
      void startVisit(startVisitPatientId);
  }, [startVisitPatientId]);

  const viewingFor = useRef<string | null>(null);
  const viewProfile = useEffectEvent(async (patientId: string) => {
    viewingFor.current = patientId;
    const patient = await handOver(patientId);
    viewingFor.current = null;
    if (!patient) return;
    void openSheet(patient);
    onViewedProfile();
  });
  useEffect(() => {
    if (viewProfilePatientId && viewingFor.current !== viewProfilePatientId)
      void viewProfile(viewProfilePatientId);
  }, [viewProfilePatientId]);

  const shown = patients.rows;
  const view = useRowWindow(shown, patientKey, {
    rowHeight: ROW_HEIGHT,
    onEndReached: patients.loadMore,
    complete: patients.complete,
  });
  const failure = (patients.error || patients.totalError) && (
    <ReadFailed onRetry={patients.retry}>
      <p>Could not load patients.</p>
    </ReadFailed>
  );

  if (openCase) {
    return (
      <CasePaperWorkspace
        patient={openCase.patient}
        casePaperId={openCase.casePaperId}
        visitNumber={openCase.visitNumber}
        onClose={() => setOpenCase(null)}
      />
    );
  }

  const cards = (visits ?? []).map(visitCard);

  return (
    <div className="space-y-4">
      <PageHeader
        title="My Patients"
        subtitle={patients.total === null ? null : `${patients.total} total patients`}
        onRefresh={() => void patients.reload()}
        refreshing={patients.loading || patients.refreshing}
      />
      <div className="relative">
        <Search
          aria-hidden="true"
          className="pointer-events-none absolute top-1/2 left-3 h-4 w-4 -translate-y-1/2 text-ink-muted"
        />
        <input
          type="search"
          aria-label="Search patients"
          autoComplete="off"
          value={search}
          placeholder="Search by name or phone..."
          onChange={(event) => setSearch(event.target.value)}
          className="w-full rounded-xl border border-gray-200 bg-white py-2 pr-3 pl-9 text-sm text-ink focus:border-brand-500 focus:outline-none dark:border-slate-700 dark:bg-slate-900 dark:text-slate-200"
        />
      </div>
      {patients.loading ? (
        <SectionLoader />
      ) : shown.length === 0 ? (
        (failure ??
        (patients.complete && (
          <p className="py-16 text-center text-sm text-ink-muted">No patients found</p>
        )))
      ) : (
        <>
          {failure}
          <div
            ref={view.boxRef}
            className="max-h-[calc(100vh-14rem)] overflow-auto rounded-2xl border border-gray-200 bg-white dark:border-slate-800 dark:bg-slate-900"
          >
            <ul ref={view.listRef} aria-label="Patients">
              {view.parts.map((part) => {
                if (part.kind === 'space')
                  return <li key={part.key} aria-hidden="true" style={{ height: part.height }} />;
                const patient = shown[part.index];
                return (
                  <li
                    key={patient.id}
                    {...view.itemProps(part.index)}
                    style={{ height: ROW_HEIGHT }}
                    className="border-b border-gray-100 dark:border-slate-800"
                  >
                    <button
                      type="button"
                      onClick={() => void openSheet(patient)}
                      className="flex h-full w-full items-center gap-3 px-4 text-left hover:bg-brand-50/50 dark:hover:bg-slate-800/60"
                    >
                      <PatientAvatar
                        name={patient.name}
                        gender={patient.gender}
                        className="h-10 w-10 shrink-0"
                      />
                      <span className="min-w-0 flex-1">
                        <span className="block truncate font-medium text-ink dark:text-white">
                          {patient.name}
                        </span>
                        <span className="flex items-center gap-1.5 text-sm text-ink-muted">
                          <Phone aria-hidden="true" className="h-3.5 w-3.5" />
                          {patient.phone}
                        </span>
                      </span>
                      {typeof patient.age === 'number' && patient.age !== 0 && (
                        <span className="text-sm text-ink-muted">Age {patient.age}</span>
                      )}
                    </button>
                  </li>
                );
              })}
            </ul>
          </div>
        </>
      )}
      <Modal
        closeOnBackdrop
        open={selected !== null}
        onClose={closeSheet}
        title={selected?.name ?? ''}
      >
        {selected && (
          <div className="space-y-5">
            <div className="grid gap-3 sm:grid-cols-3">
              <InfoBox label="Phone" value={selected.phone || '—'} />
              <InfoBox
                label="Age / Gender"
                value={`${typeof selected.age === 'number' ? selected.age : '—'} · ${
                  selected.gender ? capitalise(selected.gender) : '—'
                }`}
              />
              <InfoBox label="Address" value={selected.address || '—'} />
            </div>
            <section>
              <h3 className="mb-2 text-sm font-semibold text-ink">Visit History</h3>
              {visitsError ? (
                <ReadFailed onRetry={() => void openSheet(selected)}>
                  <p>Could not load the visits.</p>
                </ReadFailed>
              ) : visits === null ? (
                <SectionLoader size="panel" label="Loading visits" />
              ) : cards.length === 0 ? (
                <p className="py-4 text-sm text-ink-muted">No visits yet</p>
              ) : (
                <ul className="max-h-80 space-y-2 overflow-y-auto">
                  {cards.map((card) => (
                    <li key={card.key} className="rounded-xl border border-gray-200 p-3 text-sm">
                      <div className="flex items-center justify-between gap-2">
                        <span className="font-medium text-ink">{card.date}</span>
                        <span className="rounded-full bg-brand-50 px-2 py-0.5 text-xs font-medium text-brand-700">
                          {card.status}
                        </span>
                      </div>
                      {card.procedure && (
                        <p className="mt-1 text-ink">
                          <strong>Procedure:</strong> {card.procedure}
                          {card.price}
                        </p>
                      )}
                      {card.notes && <p className="mt-1 text-ink-muted">{card.notes}</p>}
                      {card.medicines && <p className="mt-1 text-ink-muted">{card.medicines}</p>}
                      {card.invoices.map((line, i) => (
                        <p key={i} className="mt-1 text-ink">
                          {line}
                        </p>
                      ))}
                    </li>
                  ))}
                </ul>
              )}
            </section>
          </div>
        )}
      </Modal>
    </div>
  );
}

function InfoBox({ label, value }: { label: string; value: string }) {
  return (
    <div className="rounded-xl bg-gray-50 p-3">
      <div className="text-xs text-ink-muted">{label}</div>
      <div className="mt-0.5 text-sm font-medium break-words text-ink">{value}</div>
    </div>
  );
}
