import { Layers, Pill, Plus, Search, Trash2 } from 'lucide-react';
import { useMemo, useState } from 'react';
import { readData, useRead } from '../foundation/backend/useRead';
import { ReadView } from '../foundation/ui/ReadView';
import { backendClient } from '../foundation/backend/backendClient';
import { useCurrentClinic } from '../foundation/clinic/useCurrentClinic';
import { usePermissions } from '../foundation/permissions/usePermissions';
import { useConfirm } from '../foundation/ui/ConfirmProvider';
import { PageHeader } from '../foundation/ui/PageHeader';
import { MedicationDialog } from './MedicationDialog';
import {
  EMPTY_MEDICATION_FORM,
  formFromMedication,
  groupMedications,
  medicationLines,
  MEDICATION_CATEGORIES,
  setItemLine,
  type MedicationColumns,
  type MedicationLine,
  type MedicationRow,
  type PrescriptionSetItem,
  type PrescriptionSetRow,
} from './medicationForm';
import { PrescriptionSetDialog } from './PrescriptionSetDialog';
import { RowEditDeleteButtons } from './RowEditDeleteButtons';
import { ErrorBox, INPUT_CLASS } from './SettingsCard';
import { SpaceRow } from '../foundation/ui/SpaceRow';
import { useRowWindow } from '../foundation/ui/useRowWindow';
import { WINDOW_FROM_ROWS, WindowedTable } from './WindowedTable';

type Tab = 'medications' | 'sets';

/** Every line of the catalogue, heading or drug, is this tall. */
const LINE_HEIGHT = 48;
const lineKey = (line: MedicationLine) =>
  line.kind === 'group' ? `group-${line.category}` : line.row.id;
type Dialog = { kind: 'add' } | { kind: 'edit'; row: MedicationRow } | { kind: 'set' } | null;

const NONE: never[] = [];

/** A table's rows by name; `read` says whether they came, `rows` is empty until they have. */
function useNamedRows<T>(table: string) {
  const read = useRead(() => backendClient.from<T>(table).select('*').order('name'), [table]);
  const rows: T[] = readData(read) ?? NONE;
  return { read, rows, load: read.retry };
}

const tabClass = (active: boolean) =>
  `-mb-px inline-flex items-center gap-2 border-b-2 px-4 py-2 text-sm font-medium ${
    active
      ? 'border-brand-600 text-brand-700 dark:text-brand-200'
      : 'border-transparent text-ink-muted hover:text-ink'
  }`;

/** The clinic's drug catalogue and its prescription sets. */
export function MedicationsPage() {
  const { clinicId } = useCurrentClinic();
  const { can } = usePermissions();
  const confirm = useConfirm();
  const catalogue = useNamedRows<MedicationRow>('medication_pricing');
  const sets = useNamedRows<PrescriptionSetRow>('prescription_sets');
  const [tab, setTab] = useState<Tab>('medications');
  const [search, setSearch] = useState('');
  const [filter, setFilter] = useState('All');
  const [error, setError] = useState<string | null>(null);
  const [dialog, setDialog] = useState<Dialog>(null);
  const [dialogError, setDialogError] = useState<string | null>(null);
  const [dialogCount, setDialogCount] = useState(0);

  const groups = useMemo(
    () => groupMedications(catalogue.rows, search, filter),
    [catalogue.rows, search, filter],
  );
  const lines = useMemo(() => medicationLines(groups), [groups]);
  const list = useRowWindow(lines, lineKey, {
    rowHeight: LINE_HEIGHT,
    wholeUpTo: WINDOW_FROM_ROWS,
  });

  const open = (next: Dialog) => {
    setDialogError(null);
    setDialogCount((count) => count + 1);
    setDialog(next);
  };
  const close = () => {
    setDialog(null);
    setDialogError(null);
  };

  const addDrug = async (columns: MedicationColumns) => {
    setDialogError(null);
    const { error: insertError } = await backendClient
      .from('medication_pricing')
      .insert({ ...columns, clinic_id: clinicId });
    if (insertError) {
      setDialogError(insertError.message);
      setError(insertError.message);
      return;
    }
    close();
    catalogue.load();
  };

  const editDrug = async (id: string, columns: MedicationColumns) => {
    setDialogError(null);
    const { error: updateError } = await backendClient
      .from('medication_pricing')
      .update(columns)
      .eq('id', id);
    if (updateError) return setDialogError(updateError.message);
    close();
    catalogue.load();
  };

  const deleteDrug = async (row: MedicationRow) => {
    if (!(await confirm('Delete this medication?', { confirmLabel: 'Delete' }))) return;
    setError(null);
    const { error: deleteError } = await backendClient
      .from('medication_pricing')
      .delete()
      .eq('id', row.id);
    if (deleteError) return setError(deleteError.message);
    catalogue.load();
  };

  const saveSet = async (name: string, items: PrescriptionSetItem[]) => {
    const { error: insertError } = await backendClient
      .from('prescription_sets')
      .insert({ name, items, clinic_id: clinicId });
    if (insertError) {
      console.error('Could not save the prescription set:', insertError.message);
      return false;
    }
    close();
    sets.load();
    return true;
  };

  const deleteSet = async (set: PrescriptionSetRow) => {
    if (!(await confirm('Delete this prescription set?', { confirmLabel: 'Delete' }))) return;
    const { error: deleteError } = await backendClient
      .from('prescription_sets')
      .delete()
      .eq('id', set.id);
    if (deleteError) console.error('Could not delete the prescription set:', deleteError.message);
    sets.load();
  };

  const mayWrite = can('staff', 'write');
  const accent =
    'inline-flex items-center gap-2 rounded-lg bg-accent-700 px-4 py-2 text-sm font-semibold text-white hover:bg-accent-800';

  return (
    <div>
      <PageHeader
        title="Medications"
        subtitle="The drugs you prescribe, and the sets you apply in one tap on a case paper."
      />
      <div
        role="tablist"
        aria-label="Medications"
        className="mb-6 flex gap-1 border-b border-gray-200"
      >
        <button
          type="button"
          role="tab"
          aria-selected={tab === 'medications'}
          onClick={() => setTab('medications')}
          className={tabClass(tab === 'medications')}
        >
          <Pill aria-hidden="true" className="h-4 w-4" /> Medications
        </button>
        <button
          type="button"
          role="tab"
          aria-selected={tab === 'sets'}
          onClick={() => setTab('sets')}
          className={tabClass(tab === 'sets')}
        >
          <Layers aria-hidden="true" className="h-4 w-4" /> Prescription Sets
        </button>
      </div>
      {tab === 'medications' ? (
        <>
          <div className="mb-4 flex flex-wrap items-center gap-2">
            <div className="relative min-w-56 flex-1">
              <Search
                aria-hidden="true"
                className="absolute top-1/2 left-3 h-4 w-4 -translate-y-1/2 text-gray-400"
              />
              <input
                type="search"
                value={search}
                placeholder="Search medications..."
                onChange={(event) => setSearch(event.target.value)}
                className={`${INPUT_CLASS} pl-9`}
              />
            </div>
            {mayWrite && (
              <button type="button" onClick={() => open({ kind: 'add' })} className={accent}>
                <Plus aria-hidden="true" className="h-4 w-4" /> Add medication
              </button>
            )}
          </div>
          {error && <ErrorBox message={error} onClose={() => setError(null)} />}
          <div className="mb-4 flex flex-wrap gap-2">
            {['All', ...MEDICATION_CATEGORIES].map((category) => (
              <button
                key={category}
                type="button"
                aria-pressed={filter === category}
                onClick={() => setFilter(category)}
                className={`rounded-full px-3 py-1 text-sm ${
                  filter === category
                    ? 'bg-brand-900 text-white'
                    : 'bg-gray-100 text-ink hover:bg-gray-200'
                }`}
              >
                {category}
              </button>
            ))}
          </div>
          {catalogue.read.status !== 'data' ? (
            <ReadView read={catalogue.read} what="the medications">
              {() => null}
            </ReadView>
          ) : groups.length === 0 ? (
            <p className="rounded-xl border border-gray-200 bg-white p-8 text-center text-sm text-ink-muted">
              No medications found
            </p>
          ) : (
            <WindowedTable
              list={list}
              headings={[
                { label: 'Name' },
                { label: 'Dosage' },
                { label: 'Duration' },
                { label: 'Actions', className: 'w-24' },
              ]}
            >
              {list.parts.map((part) => {
                if (part.kind === 'space')
                  return <SpaceRow key={part.key} height={part.height} columns={4} />;
                const line = lines[part.index];
                return line.kind === 'group' ? (
                  <tr
                    key={lineKey(line)}
                    {...list.rowProps(part.index)}
                    style={{ height: LINE_HEIGHT }}
                    className="bg-gray-50"
                  >
                    <th
                      colSpan={4}
                      scope="colgroup"
                      className="px-4 text-left font-semibold text-ink"
                    >
                      {line.category}{' '}
                      <span className="ml-1 rounded-full bg-gray-200 px-2 py-0.5 text-xs font-normal text-ink-muted">
                        {line.count} {line.count === 1 ? 'item' : 'items'}
                      </span>
                    </th>
                  </tr>
                ) : (
                  <tr
                    key={line.row.id}
                    {...list.rowProps(part.index)}
                    style={{ height: LINE_HEIGHT }}
                  >
                    <td className="truncate px-4 text-ink" title={line.row.name}>
                      {line.row.name}
                    </td>
                    <td className="px-4 text-ink-muted">{line.row.dosage || '—'}</td>
                    <td className="px-4 text-ink-muted">{line.row.duration || '—'}</td>
                    <td className="px-4">
                      <RowEditDeleteButtons
                        name={line.row.name}
                        onEdit={() => open({ kind: 'edit', row: line.row })}
                        onDelete={() => void deleteDrug(line.row)}
                        editClassName="rounded p-1.5 text-gray-500 hover:bg-gray-100 hover:text-brand-700 dark:text-brand-200"
                      />
                    </td>
                  </tr>
                );
              })}
            </WindowedTable>
          )}
        </>
      ) : (
        <>
          {mayWrite && (
            <div className="mb-4">
              <button type="button" onClick={() => open({ kind: 'set' })} className={accent}>
                <Plus aria-hidden="true" className="h-4 w-4" /> New set
              </button>
            </div>
          )}
          {sets.read.status !== 'data' ? (
            <ReadView read={sets.read} what="the prescription sets">
              {() => null}
            </ReadView>
          ) : sets.rows.length === 0 ? (
            <div className="rounded-xl border-2 border-dashed border-gray-300 p-8 text-center text-sm text-ink-muted">
              No sets yet. Group medications you prescribe together.{' '}
              {mayWrite && (
                <button
                  type="button"
                  onClick={() => open({ kind: 'set' })}
                  className="font-medium text-brand-700 dark:text-brand-200 hover:underline"
                >
                  + New set
                </button>
              )}
            </div>
          ) : (
            <div className="grid gap-4 md:grid-cols-2">
              {sets.rows.map((set) => (
                <section
                  key={set.id}
                  aria-label={set.name}
                  className="rounded-xl border border-gray-200 bg-white p-4"
                >
                  <div className="mb-2 flex items-center justify-between">
                    <h2 className="text-sm font-semibold text-ink">{set.name}</h2>
                    {can('staff', 'delete') && (
                      <button
                        type="button"
                        aria-label={`Delete ${set.name}`}
                        onClick={() => void deleteSet(set)}
                        className="rounded p-1.5 text-gray-500 hover:bg-red-50 hover:text-red-600"
                      >
                        <Trash2 aria-hidden="true" className="h-4 w-4" />
                      </button>
                    )}
                  </div>
                  <ul className="flex flex-col gap-1 text-sm text-ink-muted">
                    {(set.items ?? []).map((item) => (
                      <li key={item.medication_id}>{setItemLine(item)}</li>
                    ))}
                  </ul>
                </section>
              ))}
            </div>
          )}
        </>
      )}
      {dialog?.kind === 'add' && (
        <MedicationDialog
          key={dialogCount}
          title="Add Medication"
          submitLabel="Add Medication"
          initial={EMPTY_MEDICATION_FORM}
          error={dialogError}
          onClose={close}
          onError={setDialogError}
          onSubmit={addDrug}
        />
      )}
      {dialog?.kind === 'edit' && (
        <MedicationDialog
          key={dialogCount}
          title="Edit Medication"
          submitLabel="Save Changes"
          initial={formFromMedication(dialog.row)}
          error={dialogError}
          onClose={close}
          onError={setDialogError}
          onSubmit={(columns) => editDrug(dialog.row.id, columns)}
        />
      )}
      {dialog?.kind === 'set' && (
        <PrescriptionSetDialog
          key={dialogCount}
          catalogue={catalogue.rows}
          onClose={close}
          onSave={saveSet}
        />
      )}
    </div>
  );
}
