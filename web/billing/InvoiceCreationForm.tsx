import { useState } from 'react';
import { readData } from '../foundation/backend/useRead';
import { useSearch } from '../foundation/backend/useSearch';
import { ReadFailed } from '../foundation/ui/ReadFailed';
import { useCurrentClinic } from '../foundation/clinic/useCurrentClinic';
import { usePermissions } from '../foundation/permissions/usePermissions';
import { ReadView } from '../foundation/ui/ReadView';
import { SectionLoader } from '../foundation/ui/Spinner';
import { button, input, primary } from './invoiceEditorUi';
import {
  usePatientAppointments,
  searchInvoicePatients,
  type InvoicePatient,
} from './useInvoiceEditorData';

interface InvoiceCreationFormProps {
  chosen: InvoicePatient | null;
  onChoose(patient: InvoicePatient | null): void;
  creating: boolean;
  onCreate(patient: InvoicePatient, appointmentId: string | null): void;
}

/** Picks the patient (and, when there are several, the visit) a new draft invoice is for. */
export function InvoiceCreationForm({
  chosen,
  onChoose,
  creating,
  onCreate,
}: InvoiceCreationFormProps) {
  const { can } = usePermissions();
  const { rootClinicId } = useCurrentClinic();
  const [search, setSearch] = useState('');
  // The newest text wins: an older answer arriving late is dropped.
  const results = useSearch(
    search,
    (text) => (rootClinicId ? searchInvoicePatients(rootClinicId, text) : null),
    [rootClinicId],
    { minLength: 1, delayMs: 250 },
  );
  const { appointments, linkedAppointment, setLinkedAppointment } = usePatientAppointments(chosen);
  const visits = readData(appointments) ?? [];

  return (
    <div className="space-y-4 p-5">
      <h3 className="text-lg font-semibold">Create Invoice</h3>
      <label className="block text-sm font-medium">Patient</label>
      {chosen ? (
        <div className="flex items-center justify-between rounded-lg border p-3 dark:border-slate-700">
          <div>
            <div className="font-medium">{chosen.name}</div>
            <div className="text-sm text-slate-500 dark:text-slate-400">{chosen.phone}</div>
          </div>
          <button className={button} onClick={() => onChoose(null)}>
            Change
          </button>
        </div>
      ) : (
        <div>
          <input
            className={`${input} w-full`}
            placeholder="Search by name or phone..."
            value={search}
            onChange={(e) => setSearch(e.target.value)}
          />
          {results.status === 'failed' && (
            <ReadFailed
              className="mt-2"
              message={`Could not search patients: ${results.message}`}
              onRetry={results.retry}
            />
          )}
          <ul className="mt-2 divide-y rounded-lg border dark:divide-slate-700 dark:border-slate-700">
            {(results.status === 'data' ? results.data : []).map((row) => (
              <li key={row.id}>
                <button
                  className="w-full px-3 py-2 text-left text-sm hover:bg-slate-50 dark:hover:bg-slate-800"
                  onClick={() => {
                    onChoose(row);
                    results.clear();
                  }}
                >
                  {row.name} <span className="text-slate-500 dark:text-slate-400">{row.phone}</span>
                </button>
              </li>
            ))}
          </ul>
        </div>
      )}
      {chosen && appointments.status !== 'data' && (
        <ReadView
          read={appointments}
          what="this patient's visits"
          loading={<SectionLoader size="panel" />}
        >
          {() => null}
        </ReadView>
      )}
      {chosen && visits.length > 1 && (
        <label className="block text-sm">
          Link to Visit (Appointment)
          <select
            className={`${input} mt-1 w-full`}
            value={linkedAppointment ?? ''}
            onChange={(e) => setLinkedAppointment(e.target.value || null)}
          >
            <option value="">No specific visit</option>
            {visits.map((a, index) => (
              <option key={a.id} value={a.id}>
                {`Visit #${visits.length - index} — ${a.date.split('-').reverse().join('/')}${a.time ? ` at ${a.time.slice(0, 5)}` : ''}`}
              </option>
            ))}
          </select>
        </label>
      )}
      {can('finance', 'write') && (
        <button
          className={primary}
          disabled={!chosen || creating || appointments.status !== 'data'}
          onClick={() => chosen && onCreate(chosen, linkedAppointment)}
        >
          {creating ? 'Creating...' : 'Create Draft Invoice'}
        </button>
      )}
    </div>
  );
}
