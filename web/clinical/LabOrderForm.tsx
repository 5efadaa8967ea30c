import { useState, type FormEvent, type InputHTMLAttributes, type ReactNode } from 'react';
import { backendClient } from '../foundation/backend/backendClient';
import { useRead } from '../foundation/backend/useRead';
import { useSearch } from '../foundation/backend/useSearch';
import { ReadFailed } from '../foundation/ui/ReadFailed';
import { ReadView } from '../foundation/ui/ReadView';
import { useCurrentClinic } from '../foundation/clinic/useCurrentClinic';
import { SectionLoader, Spinner } from '../foundation/ui/Spinner';
import { useToast } from '../foundation/ui/ToastProvider';
import { LAB_ORDER_STATUSES } from '../operations/lab/labModel';
import {
  createLabOrder,
  initialLabOrderValues,
  labOrderProblem,
  searchLabPatients,
  SEARCH_MIN_LENGTH,
  type LabOrderFormValues,
  type LabOrderPatient,
} from './labOrders';

export interface LabOrderFormProps {
  initialPatient?: LabOrderPatient | null;
  defaultTeethNos?: string;
  casePaperId?: string | null;
  onCreated(): void;
  onCancel(): void;
}

const FIELD =
  'w-full rounded-lg border border-gray-300 bg-white px-3 py-2 text-sm text-ink dark:border-slate-700 dark:bg-slate-950 dark:text-slate-100';
const LABEL = 'mb-1 block text-sm font-medium text-ink dark:text-slate-200';

function Field({ id, label, children }: { id: string; label: string; children: ReactNode }) {
  return (
    <div>
      <label htmlFor={id} className={LABEL}>
        {label}
      </label>
      {children}
    </div>
  );
}

function TextField({
  id,
  label,
  onChange,
  ...input
}: {
  id: string;
  label: string;
  value: string;
  onChange(value: string): void;
} & Omit<InputHTMLAttributes<HTMLInputElement>, 'id' | 'value' | 'onChange' | 'className'>) {
  return (
    <Field id={id} label={label}>
      <input
        id={id}
        {...input}
        onChange={(event) => onChange(event.target.value)}
        className={FIELD}
      />
    </Field>
  );
}

/** The form of a new piece of lab work for a patient. */
export function LabOrderForm({
  initialPatient = null,
  defaultTeethNos,
  casePaperId = null,
  onCreated,
  onCancel,
}: LabOrderFormProps) {
  const { showToast } = useToast();
  const { clinicId } = useCurrentClinic();
  const [patient, setPatient] = useState<LabOrderPatient | null>(initialPatient);
  const [values, setValues] = useState<LabOrderFormValues>(() =>
    initialLabOrderValues(defaultTeethNos),
  );
  const [search, setSearch] = useState('');
  const [saving, setSaving] = useState(false);

  const partners = useRead(
    () =>
      backendClient
        .from<{ id: string; name: string }>('lab_partners')
        .select('id,name')
        .order('name'),
    [],
  );

  // Only the answer to the current text lands: an older one would list the wrong patients.
  const found = useSearch(search, (text) => searchLabPatients(backendClient, text), [], {
    minLength: SEARCH_MIN_LENGTH,
    delayMs: 0,
  });

  const set = <K extends keyof LabOrderFormValues>(field: K, value: LabOrderFormValues[K]) =>
    setValues((current) => ({ ...current, [field]: value }));

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const problem = labOrderProblem(patient, values);
    if (problem || !patient) {
      showToast(problem ?? 'Please select a patient.', 'error');
      return;
    }
    setSaving(true);
    const { data, error } = await createLabOrder(
      backendClient,
      clinicId,
      patient,
      values,
      // The visit's case paper belongs to the patient the form opened for, never to another.
      patient.id === initialPatient?.id ? casePaperId : null,
    );
    setSaving(false);
    if (error || !data) {
      showToast(`Could not create order: ${error?.message ?? ''}`, 'error');
      return;
    }
    if (data.expenseError) {
      showToast(
        `Lab order created, but its expense could not be booked: ${data.expenseError.message}`,
        'error',
      );
    } else {
      showToast('Lab order created successfully.');
    }
    onCreated();
  };

  return (
    <form
      onSubmit={(event) => void submit(event)}
      className="space-y-4 text-ink dark:text-slate-100"
      noValidate
    >
      <div>
        <span className={LABEL}>Patient</span>
        {patient ? (
          <div className="flex items-center justify-between rounded-lg border border-gray-200 bg-gray-50 px-3 py-2 dark:border-slate-700 dark:bg-slate-800">
            <div>
              <p className="text-sm font-semibold">{patient.name}</p>
              <p className="text-xs text-ink-muted dark:text-slate-400">{patient.phone}</p>
            </div>
            <button
              type="button"
              onClick={() => {
                setPatient(null);
                setSearch('');
              }}
              className="text-sm font-medium text-brand-700 hover:underline dark:text-brand-300"
            >
              Change
            </button>
          </div>
        ) : (
          <div className="relative">
            <input
              type="search"
              aria-label="Patient"
              value={search}
              onChange={(event) => setSearch(event.target.value)}
              placeholder="Search patient by name or phone..."
              className={FIELD}
            />
            {found.status === 'failed' && (
              <ReadFailed
                className="mt-1"
                message={`Could not search patients: ${found.message}`}
                onRetry={found.retry}
              />
            )}
            {found.status === 'data' && found.data.length > 0 && (
              <ul className="absolute inset-x-0 top-full z-10 mt-1 overflow-hidden rounded-lg border border-gray-200 bg-white shadow-lg dark:border-slate-700 dark:bg-slate-900">
                {found.data.map((row) => (
                  <li key={row.id}>
                    <button
                      type="button"
                      onClick={() => {
                        setPatient(row);
                        found.clear();
                      }}
                      className="flex w-full justify-between px-3 py-2 text-left text-sm hover:bg-brand-50 dark:hover:bg-slate-800"
                    >
                      <span className="font-medium">{row.name}</span>
                      <span className="text-ink-muted dark:text-slate-400">{row.phone}</span>
                    </button>
                  </li>
                ))}
              </ul>
            )}
          </div>
        )}
      </div>

      <Field id="lab-vendor" label="Lab Vendor">
        {/* The order keeps its stored laboratory while the list cannot be read. */}
        <ReadView read={partners} what="the lab partners" loading={<SectionLoader size="inline" />}>
          {(partners) => (
            <select
              id="lab-vendor"
              value={values.lab_name}
              onChange={(event) => set('lab_name', event.target.value)}
              className={FIELD}
            >
              <option value="">Select a laboratory...</option>
              {partners.map((partner) => (
                <option key={partner.id} value={partner.name}>
                  {partner.name}
                </option>
              ))}
            </select>
          )}
        </ReadView>
      </Field>

      <TextField
        id="lab-work-type"
        label="Work Type"
        required
        value={values.work_type}
        onChange={(value) => set('work_type', value)}
        placeholder="e.g. Zirconia Crown, Bridge, Denture"
      />

      <div className="grid grid-cols-2 gap-3">
        <TextField
          id="lab-teeth"
          label="Tooth No."
          value={values.teeth_nos}
          onChange={(value) => set('teeth_nos', value)}
          placeholder="e.g. 46, 21"
        />
        <TextField
          id="lab-shade"
          label="Shade"
          value={values.shade}
          onChange={(value) => set('shade', value)}
          placeholder="e.g. A1, B2"
        />
        <TextField
          id="lab-due"
          label="Due Date"
          type="date"
          required
          value={values.due_date}
          onChange={(value) => set('due_date', value)}
        />
        <TextField
          id="lab-cost"
          label="Lab Cost (₹)"
          type="number"
          min={0}
          step={0.01}
          value={values.cost}
          onChange={(value) => set('cost', value)}
          placeholder="e.g. 2500"
        />
      </div>

      <Field id="lab-notes" label="Instructions">
        <textarea
          id="lab-notes"
          rows={3}
          value={values.notes}
          onChange={(event) => set('notes', event.target.value)}
          placeholder="Specific details for the lab technician..."
          className={FIELD}
        />
      </Field>

      <div>
        <span className={LABEL}>Status</span>
        <div className="flex flex-wrap gap-2" role="group" aria-label="Status">
          {LAB_ORDER_STATUSES.map((status) => (
            <button
              key={status.value}
              type="button"
              aria-pressed={values.status === status.value}
              onClick={() => set('status', status.value)}
              className={`rounded-full border px-3 py-1 text-sm font-medium ${
                values.status === status.value
                  ? 'border-brand-600 bg-brand-600 text-white'
                  : 'border-gray-300 text-ink-muted hover:bg-gray-50 dark:border-slate-700 dark:text-slate-300 dark:hover:bg-slate-800'
              }`}
            >
              {status.label}
            </button>
          ))}
        </div>
      </div>

      <div className="flex justify-end gap-2 border-t border-gray-100 pt-4 dark:border-slate-800">
        <button
          type="button"
          onClick={onCancel}
          className="rounded-lg border border-gray-300 px-4 py-2 text-sm font-medium hover:bg-gray-50 dark:border-slate-700 dark:hover:bg-slate-800"
        >
          Cancel
        </button>
        <button
          type="submit"
          disabled={saving}
          className="inline-flex items-center gap-2 rounded-lg bg-brand-600 px-4 py-2 text-sm font-semibold text-white hover:bg-brand-700 disabled:opacity-60"
        >
          {saving && <Spinner className="h-4 w-4" />}
          {saving ? 'Creating...' : 'Create Order'}
        </button>
      </div>
    </form>
  );
}
