import { Pencil, Trash2 } from 'lucide-react';
import { useCallback, useImperativeHandle, useRef, useState, type Ref } from 'react';
import { backendClient } from '../foundation/backend/backendClient';
import { readData, useRead } from '../foundation/backend/useRead';
import { ReadView } from '../foundation/ui/ReadView';
import { findMissingColumn } from '../foundation/backend/schemaTolerantWrite';
import { usePermissions } from '../foundation/permissions/usePermissions';
import { useConfirm } from '../foundation/ui/ConfirmProvider';
import { Modal } from '../foundation/ui/Modal';
import { useToast } from '../foundation/ui/ToastProvider';
import type { CasePaperRecord } from './casePaperRecord';
import { LabOrderForm } from './LabOrderForm';
import { PatientFilesPanel, type PatientFilesHandle } from './PatientFilesPanel';
import { PrescriptionDialog } from './PrescriptionDialog';
import { TabBar } from './TabBar';
import type { PrescriptionPatient, StoredPrescription } from './prescriptionRows';
import {
  LAB_ORDER_COLUMNS,
  PRESCRIPTION_COLUMNS,
  labStatusBadge,
  medicineLines,
  shortDueDate,
  toLabOrders,
  toPrescriptions,
  type LabOrderRow,
  type PrescriptionRow,
} from './visitLists';
import { SectionLoader } from '../foundation/ui/Spinner';

type Tab = 'lab' | 'prescriptions' | 'documents';

const LOADING = (
  <SectionLoader size="line" className="py-4 text-sm text-ink-muted">
    Loading...
  </SectionLoader>
);

const CARD_TABS = [
  ['lab', 'Lab Orders'],
  ['prescriptions', 'Prescriptions'],
  ['documents', 'Documents'],
] as const;

/** What the workspace asks of the card's dialogs. */
export interface VisitRecordsHandle {
  /** Stores the case paper and, once stored, opens the visit's newest prescription or a new one. */
  openPrescription(): Promise<void>;
  /** True while a dialog of the card is open. */
  isBusy(): boolean;
  closeDialogs(): void;
}

export interface VisitRecordsCardProps {
  patient: PrescriptionPatient;
  caseId: string | null;
  /** The visit as edited: its complaints, chart and next visit feed the dialogs. */
  record?: Pick<CasePaperRecord, 'chiefComplaints' | 'nextVisit' | 'dentalChart'>;
  saveCasePaper?: () => Promise<boolean>;
  /** The visit may not be changed: no prescription is started from it. */
  readOnly?: boolean;
  ref?: Ref<VisitRecordsHandle>;
}

/**
 * The visit's lab orders, prescriptions and documents with the dialogs that add to them; the
 * lists are read again whenever the case id changes.
 */
export function VisitRecordsCard({
  patient,
  caseId,
  record,
  saveCasePaper,
  readOnly = false,
  ref,
}: VisitRecordsCardProps) {
  const [tab, setTab] = useState<Tab>('lab');
  const { showToast } = useToast();
  const { can } = usePermissions();
  const mayOrderLabWork = can('lab', 'write');
  // Prescriptions and documents are patient records, under the patients module's rights.
  const mayPrescribe = !readOnly && can('patients', 'write');
  const mayUpload = can('patients', 'write');
  const labOrders = useLabOrders(patient.id, caseId);
  const prescriptions = usePrescriptions(caseId);
  const [prescriptionOpen, setPrescriptionOpen] = useState(false);
  const [labOpen, setLabOpen] = useState(false);
  const files = useRef<PatientFilesHandle>(null);
  const [openedPrescription, setOpenedPrescription] = useState<StoredPrescription | null>(null);

  // The newest prescription is opened for editing; until the list is read, a new one could
  // stand beside it, so none is started.
  const storedPrescriptions = readData(prescriptions);
  const openPrescription = useCallback(async () => {
    if (!storedPrescriptions) {
      showToast(
        prescriptions.status === 'failed'
          ? `Could not load this visit's prescriptions: ${prescriptions.message}`
          : "This visit's prescriptions are still loading.",
        'error',
      );
      return;
    }
    if (saveCasePaper && !(await saveCasePaper())) return;
    setOpenedPrescription(storedPrescriptions[0] ?? null);
    setPrescriptionOpen(true);
  }, [saveCasePaper, storedPrescriptions, prescriptions, showToast]);

  useImperativeHandle(
    ref,
    () => ({
      openPrescription,
      isBusy: () => prescriptionOpen || labOpen || Boolean(files.current?.isDirty()),
      closeDialogs: () => {
        setPrescriptionOpen(false);
        setLabOpen(false);
      },
    }),
    [openPrescription, prescriptionOpen, labOpen],
  );

  const prescriptionSaved = (stored: StoredPrescription) => {
    const [row] = toPrescriptions([{ ...stored }]);
    prescriptions.update((current) =>
      current.some((entry) => entry.id === row.id)
        ? current.map((entry) => (entry.id === row.id ? row : entry))
        : [row, ...current],
    );
    setOpenedPrescription(row);
    prescriptions.retry();
  };

  return (
    <section className="rounded-2xl border border-gray-200 bg-white p-4 dark:border-slate-800 dark:bg-slate-900">
      <div className="mb-3 flex flex-wrap items-end justify-between gap-2 border-b border-gray-100 dark:border-slate-800">
        <TabBar<Tab> tabs={CARD_TABS} value={tab} onChange={setTab} />
        {tab === 'lab' && mayOrderLabWork && (
          <CardAction label="+ New Order" onClick={() => setLabOpen(true)} />
        )}
        {tab === 'prescriptions' && mayPrescribe && (
          <CardAction label="+ New Prescription" onClick={() => void openPrescription()} />
        )}
        {tab === 'documents' && mayUpload && (
          <CardAction label="Upload Document" onClick={() => files.current?.openUpload()} />
        )}
      </div>
      {tab === 'lab' && (
        <ReadView read={labOrders} what="this visit's lab orders" loading={LOADING}>
          {(orders) => <LabOrdersList orders={orders} />}
        </ReadView>
      )}
      {tab === 'prescriptions' && (
        <ReadView read={prescriptions} what="this visit's prescriptions" loading={LOADING}>
          {(rows) => (
            <PrescriptionsList
              rows={rows}
              onChanged={prescriptions.update}
              onEdit={
                can('patients', 'edit')
                  ? (row) => {
                      setOpenedPrescription(row);
                      setPrescriptionOpen(true);
                    }
                  : null
              }
              mayRemove={can('patients', 'edit') && can('patients', 'delete')}
            />
          )}
        </ReadView>
      )}
      {tab === 'documents' && (
        <PatientFilesPanel ref={files} patient={patient} casePaperId={caseId} bare />
      )}
      <Modal
        open={labOpen}
        onClose={() => setLabOpen(false)}
        title="New Lab Order"
        subtitle="Fill in the lab work details below"
      >
        <LabOrderForm
          initialPatient={{ id: patient.id, name: patient.name, phone: patient.phone ?? '' }}
          defaultTeethNos={chartTeeth(record?.dentalChart)}
          casePaperId={caseId}
          onCreated={() => {
            setLabOpen(false);
            labOrders.retry();
          }}
          onCancel={() => setLabOpen(false)}
        />
      </Modal>
      {caseId && (
        <PrescriptionDialog
          open={prescriptionOpen}
          onClose={() => setPrescriptionOpen(false)}
          onSaved={prescriptionSaved}
          patient={patient}
          casePaperId={caseId}
          defaultChiefComplaint={record?.chiefComplaints.join(', ')}
          initialRow={openedPrescription}
          nextVisit={record?.nextVisit}
        />
      )}
    </section>
  );
}

/** The labels of the charted teeth that have one, in chart order. */
function chartTeeth(chart: CasePaperRecord['dentalChart'] | undefined): string {
  return Object.values(chart ?? {})
    .map((entry) => entry.toothLabel)
    .filter((label): label is string => Boolean(label))
    .join(', ');
}

function CardAction({ label, onClick }: { label: string; onClick(): void }) {
  return (
    <button
      type="button"
      onClick={onClick}
      className="mb-1.5 rounded-lg px-2 py-1 text-sm font-semibold text-brand-700 hover:bg-brand-50 dark:text-brand-300 dark:hover:bg-slate-800"
    >
      {label}
    </button>
  );
}

/** The visit's lab orders, or the patient's latest where orders name no visit. */
function useLabOrders(patientId: string, caseId: string | null) {
  return useRead(async () => {
    const latestOfPatient = () =>
      backendClient
        .from('lab_orders')
        .select(LAB_ORDER_COLUMNS)
        .eq('patient_id', patientId)
        .order('created_at', { ascending: false })
        .limit(10);
    let answer = caseId
      ? await backendClient
          .from('lab_orders')
          .select(LAB_ORDER_COLUMNS)
          .eq('patient_id', patientId)
          .eq('case_paper_id', caseId)
          .order('created_at', { ascending: false })
      : await latestOfPatient();
    if (caseId && answer.error) answer = await latestOfPatient();
    if (answer.error) return { data: null, error: answer.error };
    return { data: toLabOrders(answer.data ?? []), error: null };
  }, [patientId, caseId]);
}

const NO_PRESCRIPTIONS: PrescriptionRow[] = [];

/** The visit's prescriptions; a visit not yet stored has none. */
function usePrescriptions(caseId: string | null) {
  return useRead(async () => {
    if (!caseId) return { data: NO_PRESCRIPTIONS, error: null };
    const read = (columns: string) =>
      backendClient
        .from('prescriptions')
        .select(columns)
        .eq('case_paper_id', caseId)
        .order('created_at', { ascending: false });
    let answer = await read(PRESCRIPTION_COLUMNS);
    if (answer.error && findMissingColumn(answer.error, { doctor_id: null })) {
      answer = await read(PRESCRIPTION_COLUMNS.replace(',doctor_id', ''));
    }
    if (answer.error) return { data: null, error: answer.error };
    return { data: toPrescriptions(answer.data ?? []), error: null };
  }, [caseId]);
}

function LabOrdersList({ orders }: { orders: LabOrderRow[] }) {
  if (orders.length === 0)
    return <p className="py-4 text-sm text-ink-muted">No lab work recorded</p>;
  return (
    <table className="w-full text-sm">
      <thead>
        <tr className="text-left text-xs text-ink-muted uppercase">
          <th className="py-1 font-medium">Work Type</th>
          <th className="py-1 font-medium">Status</th>
        </tr>
      </thead>
      <tbody>
        {orders.map((order) => {
          const badge = labStatusBadge(order.status);
          return (
            <tr key={order.id} className="border-t border-gray-100 dark:border-slate-800">
              <td className="py-2">
                <p className="font-medium">{order.work_type}</p>
                <p className="text-xs text-ink-muted">
                  {order.lab_name}
                  {order.due_date && ` · Due ${shortDueDate(order.due_date)}`}
                </p>
              </td>
              <td className="py-2">
                <span className={`rounded-full px-2 py-0.5 text-xs font-semibold ${badge.tone}`}>
                  {badge.text}
                </span>
              </td>
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}

function PrescriptionsList({
  rows,
  onChanged,
  onEdit,
  mayRemove,
}: {
  rows: PrescriptionRow[];
  /** Applies a change or deletion that was stored to the list shown. */
  onChanged(change: (rows: PrescriptionRow[]) => PrescriptionRow[]): void;
  /** Null without the right to change a prescription. */
  onEdit: ((row: PrescriptionRow) => void) | null;
  mayRemove: boolean;
}) {
  const { showToast } = useToast();
  const confirm = useConfirm();

  const removeMedicine = useCallback(
    async (prescription: PrescriptionRow, index: number) => {
      const yes = await confirm(
        'Remove this medicine from the prescription? This cannot be undone.',
      );
      if (!yes) return;
      const remaining = prescription.medications.filter((_, i) => i !== index);
      if (remaining.length === 0) {
        const { error } = await backendClient
          .from('prescriptions')
          .delete()
          .eq('id', prescription.id);
        if (error) {
          showToast(`Could not delete prescription: ${error.message}`, 'error');
          return;
        }
        onChanged((current) => current.filter((row) => row.id !== prescription.id));
        showToast('Prescription deleted.');
        return;
      }
      const { error } = await backendClient
        .from('prescriptions')
        .update({ medications: remaining })
        .eq('id', prescription.id);
      if (error) {
        showToast(`Could not remove medicine: ${error.message}`, 'error');
        return;
      }
      onChanged((current) =>
        current.map((row) =>
          row.id === prescription.id ? { ...row, medications: remaining } : row,
        ),
      );
      showToast('Medicine removed.');
    },
    [confirm, onChanged, showToast],
  );

  const lines = medicineLines(rows);
  if (lines.length === 0) {
    return <p className="py-4 text-sm text-ink-muted">No prescriptions this visit</p>;
  }
  return (
    <table className="w-full text-sm">
      <thead>
        <tr className="text-left text-xs text-ink-muted uppercase">
          <th className="py-1 font-medium">Medicine</th>
          <th className="py-1 font-medium">Dosage</th>
          <th className="py-1 font-medium">Actions</th>
        </tr>
      </thead>
      <tbody>
        {lines.map(({ prescription, medicine, index }) => (
          <tr
            key={`${prescription.id}-${index}`}
            className="border-t border-gray-100 dark:border-slate-800"
          >
            <td className="py-2">
              <p className="font-medium">{medicine.medicine || '—'}</p>
              <p className="text-xs text-ink-muted">{medicine.duration || '—'}</p>
            </td>
            <td className="py-2">{medicine.dose || '—'}</td>
            <td className="py-2">
              {onEdit && (
                <button
                  type="button"
                  aria-label={`Edit ${medicine.medicine || 'medicine'}`}
                  onClick={() => onEdit(prescription)}
                  className="rounded p-1 text-brand-700 hover:bg-brand-50 dark:text-brand-300 dark:hover:bg-slate-800"
                >
                  <Pencil aria-hidden="true" className="h-4 w-4" />
                </button>
              )}
              {mayRemove && (
                <button
                  type="button"
                  aria-label={`Remove ${medicine.medicine || 'medicine'}`}
                  onClick={() => void removeMedicine(prescription, index)}
                  className="rounded p-1 text-red-600 hover:bg-red-50 dark:hover:bg-red-950"
                >
                  <Trash2 aria-hidden="true" className="h-4 w-4" />
                </button>
              )}
            </td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}
