import { Plus, Search } from 'lucide-react';
import { useId, useState, type FormEvent } from 'react';
import { readData, useRead } from '../foundation/backend/useRead';
import { ReadView } from '../foundation/ui/ReadView';
import { backendClient } from '../foundation/backend/backendClient';
import { useCurrentClinic } from '../foundation/clinic/useCurrentClinic';
import { usePermissions } from '../foundation/permissions/usePermissions';
import { useConfirm } from '../foundation/ui/ConfirmProvider';
import { Modal } from '../foundation/ui/Modal';
import { Spinner } from '../foundation/ui/Spinner';
import type { MasterListKey } from './masterListTables';
import { RowEditDeleteButtons } from './RowEditDeleteButtons';
import {
  CATEGORY_COLUMN_CANDIDATES,
  DESCRIPTION_COLUMN_CANDIDATES,
  filterItems,
  groupDiagnoses,
  guessListColumns,
  insertWithNameTrial,
  itemsFromRows,
  MASTER_LISTS,
  readListRows,
  UNCATEGORIZED,
  updateWithColumnTrial,
  type ListColumns,
  type MasterListItem,
} from './masterLists';
import { DIALOG_INPUT_CLASS, ErrorBox, INPUT_CLASS } from './SettingsCard';

interface MasterListEditorProps {
  listKey: MasterListKey;
  learnedColumns: Map<string, ListColumns>;
  search: string;
  onSearchChange(text: string): void;
}

interface ItemForm {
  name: string;
  description: string;
  category: string;
}

const EMPTY_ITEM_FORM: ItemForm = { name: '', description: '', category: '' };
const NO_ITEMS: MasterListItem[] = [];

/** One practice master list: the terms the case paper suggests while a clinician types. */
export function MasterListEditor({
  listKey,
  learnedColumns,
  search,
  onSearchChange,
}: MasterListEditorProps) {
  const list = MASTER_LISTS.find((entry) => entry.key === listKey) ?? MASTER_LISTS[0];
  const { table, label } = list;
  const isDiagnosis = listKey === 'diagnosis';
  const { clinicId } = useCurrentClinic();
  const { can } = usePermissions();
  const confirm = useConfirm();
  const [error, setError] = useState<string | null>(null);
  const [formOpen, setFormOpen] = useState(false);
  const [editingId, setEditingId] = useState<string | null>(null);
  const [form, setForm] = useState<ItemForm>(EMPTY_ITEM_FORM);
  const [saving, setSaving] = useState(false);
  const ids = useId();

  const rows = useRead(async () => {
    const { data, error: readError } = await readListRows(backendClient, table);
    if (readError) return { data: null, error: readError };
    const stored = data ?? [];
    if (!learnedColumns.has(table) && stored.length > 0)
      learnedColumns.set(table, guessListColumns(stored[0]));
    return { data: itemsFromRows(stored, learnedColumns.get(table) ?? null), error: null };
  }, [table, learnedColumns]);
  const load = rows.retry;

  const columns = learnedColumns.get(table) ?? null;
  const shown = filterItems(readData(rows) ?? NO_ITEMS, search);
  const groups = isDiagnosis ? groupDiagnoses(shown) : [];

  const openForm = (item: MasterListItem | null) => {
    setEditingId(item?.id ?? null);
    setForm(
      item
        ? { name: item.name, description: item.description ?? '', category: item.category ?? '' }
        : EMPTY_ITEM_FORM,
    );
    setFormOpen(true);
  };

  const closeForm = () => {
    setFormOpen(false);
    setEditingId(null);
    setForm(EMPTY_ITEM_FORM);
  };

  /** Stores the entry; answers the text to show when it could not. */
  const store = async (): Promise<string | null> => {
    const name = form.name.trim();
    const description = form.description.trim();
    const category = form.category.trim();
    if (columns?.nameCol) {
      const row: Record<string, unknown> = { [columns.nameCol]: name };
      if (columns.descCol) row[columns.descCol] = description || null;
      if (columns.categoryCol) row[columns.categoryCol] = category || null;
      const result = editingId
        ? await backendClient.from(table).update(row).eq('id', editingId)
        : await backendClient.from(table).insert({ ...row, clinic_id: clinicId });
      return result.error ? `Could not save item. ${result.error.message}` : null;
    }
    // The list was empty, so nothing says which columns the table has. The trials below find
    // where this entry's texts go; the read after the save learns the table's columns from the
    // stored row, so a column left blank now (a description) is still offered next time.
    const trial = await insertWithNameTrial(backendClient, table, name, clinicId);
    if (trial.error !== null) return `Could not save item. ${trial.error}`;
    let target = trial.id;
    if (editingId) {
      await backendClient.from(table).delete().eq('id', trial.id);
      const renamed = await backendClient
        .from(table)
        .update({ [trial.nameCol]: name })
        .eq('id', editingId);
      if (renamed.error) return `Could not save changes. ${renamed.error.message}`;
      target = editingId;
    }
    if (description) {
      const found = await updateWithColumnTrial(
        backendClient,
        table,
        target,
        DESCRIPTION_COLUMN_CANDIDATES,
        description,
      );
      if (found.error) return `Could not save item. ${found.error}`;
    }
    if (category) {
      const found = await updateWithColumnTrial(
        backendClient,
        table,
        target,
        CATEGORY_COLUMN_CANDIDATES,
        category,
      );
      if (found.error) return `Could not save item. ${found.error}`;
    }
    return null;
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!form.name.trim() || saving) return;
    setSaving(true);
    setError(null);
    try {
      const failure = await store();
      if (failure) {
        setError(failure);
        return;
      }
      load();
      closeForm();
    } catch (failure) {
      const message =
        failure instanceof Error && failure.message ? failure.message : 'Unknown error.';
      setError(`Could not save item. ${message}`);
    } finally {
      setSaving(false);
    }
  };

  const remove = async (item: MasterListItem) => {
    if (!(await confirm('Delete this item? This cannot be undone.', { confirmLabel: 'Delete' })))
      return;
    const { error: deleteError } = await backendClient.from(table).delete().eq('id', item.id);
    if (deleteError) {
      setError(`Could not delete item. ${deleteError.message}`);
      return;
    }
    rows.update((current) => current.filter((entry) => entry.id !== item.id));
  };

  const actions = (item: MasterListItem) => (
    <RowEditDeleteButtons
      name={item.name}
      onEdit={() => openForm(item)}
      onDelete={() => void remove(item)}
    />
  );

  const suggestions = groups
    .map((group) => group.heading)
    .filter((heading) => heading !== UNCATEGORIZED);

  return (
    <div>
      <header className="mb-6 flex flex-wrap items-start justify-between gap-4">
        <div>
          <h1 className="text-2xl font-bold text-ink">{label}</h1>
          <p className="mt-1 text-sm text-ink-muted">
            Synced with <code className="font-mono text-ink">{table}</code> — new entries here
            appear automatically as autocomplete suggestions in Case Papers.
          </p>
        </div>
        {can('staff', 'write') && (
          <button
            type="button"
            onClick={() => openForm(null)}
            className="inline-flex items-center gap-2 rounded-lg bg-accent-700 px-4 py-2 text-sm font-semibold text-white hover:bg-accent-800"
          >
            <Plus aria-hidden="true" className="h-4 w-4" />
            Add New
          </button>
        )}
      </header>
      {error && <ErrorBox message={error} />}
      <div className="relative mb-4">
        <Search
          aria-hidden="true"
          className="absolute top-1/2 left-3 h-4 w-4 -translate-y-1/2 text-gray-400"
        />
        <input
          type="search"
          value={search}
          placeholder={`Search ${label}...`}
          onChange={(event) => onSearchChange(event.target.value)}
          className={`${INPUT_CLASS} pl-9`}
        />
      </div>
      {rows.status !== 'data' ? (
        <ReadView read={rows} what={label}>
          {() => null}
        </ReadView>
      ) : shown.length === 0 ? (
        <p className="rounded-xl border border-gray-200 bg-white p-8 text-center text-sm text-ink-muted">
          No items found. Click "Add New" to create one.
        </p>
      ) : isDiagnosis ? (
        <div className="flex flex-col gap-4">
          {groups.map((group) => (
            <section key={group.heading} className="rounded-xl border border-gray-200 bg-white">
              <h2 className="border-b border-gray-100 px-4 py-2 text-sm font-semibold text-ink">
                {group.heading}
              </h2>
              <ul className="divide-y divide-gray-100">
                {group.items.map((item) => (
                  <li
                    key={item.id}
                    className="flex items-center justify-between px-4 py-2 text-sm text-ink"
                  >
                    <span>{item.name}</span>
                    {actions(item)}
                  </li>
                ))}
              </ul>
            </section>
          ))}
        </div>
      ) : (
        <div className="overflow-x-auto rounded-xl border border-gray-200 bg-white">
          <table className="w-full text-left text-sm">
            <thead className="bg-brand-900 text-white">
              <tr>
                <th className="px-4 py-2 font-medium">Name</th>
                <th className="px-4 py-2 font-medium">Description</th>
                <th className="w-24 px-4 py-2 font-medium">Actions</th>
              </tr>
            </thead>
            <tbody className="divide-y divide-gray-100">
              {shown.map((item) => (
                <tr key={item.id}>
                  <td className="px-4 py-2 text-ink">{item.name}</td>
                  <td className="px-4 py-2 text-ink-muted">{item.description || '—'}</td>
                  <td className="px-4 py-2">{actions(item)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
      <Modal
        open={formOpen}
        onClose={closeForm}
        title={`${editingId ? 'Edit' : 'Add New'} ${label}`}
      >
        <form onSubmit={(event) => void submit(event)} className="flex flex-col gap-4">
          <label className="flex flex-col gap-1.5 text-sm font-medium text-ink">
            Name
            <input
              required
              value={form.name}
              placeholder="Enter name"
              onChange={(event) => setForm({ ...form, name: event.target.value })}
              className={DIALOG_INPUT_CLASS}
            />
          </label>
          {isDiagnosis && (
            <label className="flex flex-col gap-1.5 text-sm font-medium text-ink">
              Category
              <input
                list={`${ids}-groups`}
                value={form.category}
                placeholder="e.g. Bacterial & Infectious"
                onChange={(event) => setForm({ ...form, category: event.target.value })}
                className={DIALOG_INPUT_CLASS}
              />
              <datalist id={`${ids}-groups`}>
                {suggestions.map((heading) => (
                  <option key={heading} value={heading} />
                ))}
              </datalist>
              <span className="text-xs font-normal text-ink-muted">
                Groups this item under a heading in the tooth panel's Conditions list.
              </span>
            </label>
          )}
          {!columns?.descUnsupported && (
            <label className="flex flex-col gap-1.5 text-sm font-medium text-ink">
              Description (Optional)
              <textarea
                rows={3}
                value={form.description}
                placeholder="Enter details..."
                onChange={(event) => setForm({ ...form, description: event.target.value })}
                className={DIALOG_INPUT_CLASS}
              />
            </label>
          )}
          {error && <ErrorBox message={error} />}
          <div className="flex justify-end gap-2">
            <button
              type="button"
              onClick={closeForm}
              className="rounded-lg border border-gray-300 px-4 py-2 text-sm text-ink hover:bg-gray-50"
            >
              Cancel
            </button>
            <button
              type="submit"
              disabled={saving}
              className="inline-flex items-center gap-2 rounded-lg bg-accent-700 px-4 py-2 text-sm font-semibold text-white hover:bg-accent-800 disabled:opacity-60"
            >
              {saving && <Spinner />}
              {editingId ? 'Save Changes' : 'Add Item'}
            </button>
          </div>
        </form>
      </Modal>
    </div>
  );
}
