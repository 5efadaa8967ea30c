import { Trash2 } from 'lucide-react';
import { useCallback, useEffect, useState, type Dispatch, type SetStateAction } from 'react';
import { backendClient } from '../foundation/backend/backendClient';
import { findMissingColumn } from '../foundation/backend/schemaTolerantWrite';
import { useConfirm } from '../foundation/ui/ConfirmProvider';
import { useToast } from '../foundation/ui/ToastProvider';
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

type Tab = 'lab' | 'prescriptions';

export interface VisitRecordsCardProps {
  patientId: string;
  caseId: string | null;
}

/** The visit's lab orders and prescriptions; read again whenever the case id changes. */
export function VisitRecordsCard({ patientId, caseId }: VisitRecordsCardProps) {
  const [tab, setTab] = useState<Tab>('lab');
  const labOrders = useLabOrders(patientId, caseId);
  const prescriptions = usePrescriptions(caseId);

  return (
    <section className="rounded-2xl border border-gray-200 bg-white p-4 dark:border-slate-800 dark:bg-slate-900">
      <div
        role="tablist"
        className="mb-3 flex gap-1 border-b border-gray-100 dark:border-slate-800"
      >
        {(
          [
            ['lab', 'Lab Orders'],
            ['prescriptions', 'Prescriptions'],
          ] as const
        ).map(([key, label]) => (
          <button
            key={key}
            type="button"
            role="tab"
            aria-selected={tab === key}
            onClick={() => setTab(key)}
            className={`-mb-px border-b-2 px-3 py-2 text-sm font-medium ${
              tab === key
                ? 'border-brand-600 text-brand-700 dark:text-brand-300'
                : 'border-transparent text-ink-muted'
            }`}
          >
            {label}
          </button>
        ))}
      </div>
      {tab === 'lab' ? (
        <LabOrdersList loading={labOrders.loading} orders={labOrders.rows} />
      ) : (
        <PrescriptionsList {...prescriptions} />
      )}
    </section>
  );
}

function useLabOrders(patientId: string, caseId: string | null) {
  const [rows, setRows] = useState<LabOrderRow[]>([]);
  const [loading, setLoading] = useState(true);
  useEffect(() => {
    let active = true;
    const latestOfPatient = () =>
      backendClient
        .from('lab_orders')
        .select(LAB_ORDER_COLUMNS)
        .eq('patient_id', patientId)
        .order('created_at', { ascending: false })
        .limit(10);
    void (async () => {
      setLoading(true);
      let answer = caseId
        ? await backendClient
            .from('lab_orders')
            .select(LAB_ORDER_COLUMNS)
            .eq('patient_id', patientId)
            .eq('case_paper_id', caseId)
            .order('created_at', { ascending: false })
        : await latestOfPatient();
      if (caseId && answer.error) answer = await latestOfPatient();
      if (!active) return;
      setRows(answer.error || !answer.data ? [] : toLabOrders(answer.data));
      setLoading(false);
    })();
    return () => {
      active = false;
    };
  }, [patientId, caseId]);
  return { rows, loading };
}

function usePrescriptions(caseId: string | null) {
  const [rows, setRows] = useState<PrescriptionRow[]>([]);
  const [loading, setLoading] = useState(false);

  useEffect(() => {
    if (!caseId) {
      setRows([]);
      return;
    }
    let active = true;
    const read = (columns: string) =>
      backendClient
        .from('prescriptions')
        .select(columns)
        .eq('case_paper_id', caseId)
        .order('created_at', { ascending: false });
    void (async () => {
      setLoading(true);
      let answer = await read(PRESCRIPTION_COLUMNS);
      if (answer.error && findMissingColumn(answer.error, { doctor_id: null })) {
        answer = await read(PRESCRIPTION_COLUMNS.replace(',doctor_id', ''));
      }
      if (!active) return;
      setLoading(false);
      if (!answer.error && answer.data) setRows(toPrescriptions(answer.data));
    })();
    return () => {
      active = false;
    };
  }, [caseId]);

  return { rows, setRows, loading };
}

function LabOrdersList({ loading, orders }: { loading: boolean; orders: LabOrderRow[] }) {
  if (loading) return <p className="py-4 text-sm text-ink-muted">Loading...</p>;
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
  setRows,
  loading,
}: {
  rows: PrescriptionRow[];
  setRows: Dispatch<SetStateAction<PrescriptionRow[]>>;
  loading: boolean;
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
        setRows((current) => current.filter((row) => row.id !== prescription.id));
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
      setRows((current) =>
        current.map((row) =>
          row.id === prescription.id ? { ...row, medications: remaining } : row,
        ),
      );
      showToast('Medicine removed.');
    },
    [confirm, setRows, showToast],
  );

  if (loading) return <p className="py-4 text-sm text-ink-muted">Loading...</p>;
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
              <button
                type="button"
                aria-label={`Remove ${medicine.medicine || 'medicine'}`}
                onClick={() => void removeMedicine(prescription, index)}
                className="rounded p-1 text-red-600 hover:bg-red-50 dark:hover:bg-red-950"
              >
                <Trash2 aria-hidden="true" className="h-4 w-4" />
              </button>
            </td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}
