import { Check, Plus, Search, Upload, X } from 'lucide-react';
import { useMemo, useState, type FormEvent } from 'react';
import { readData, useRead } from '../foundation/backend/useRead';
import { ReadRows } from '../foundation/ui/ReadView';
import { backendClient } from '../foundation/backend/backendClient';
import { useCurrentClinic } from '../foundation/clinic/useCurrentClinic';
import { usePermissions } from '../foundation/permissions/usePermissions';
import { Modal } from '../foundation/ui/Modal';
import { PageHeader } from '../foundation/ui/PageHeader';
import { Spinner } from '../foundation/ui/Spinner';
import { DIALOG_INPUT_CLASS, ErrorBox, INPUT_CLASS } from './SettingsCard';
import { RowEditDeleteButtons } from './RowEditDeleteButtons';
import { insertTreatments } from './treatmentsData';
import { SpaceRow } from '../foundation/ui/SpaceRow';
import { useRowWindow } from '../foundation/ui/useRowWindow';
import { WINDOW_FROM_ROWS, WindowedTable } from './WindowedTable';
import { describeRefusedLines, parseTreatmentsCsv, priceFromText } from './treatmentsImport';

export interface ProcedureRow {
  id: string;
  clinic_id: string | null;
  name: string;
  price: number | null;
}

interface PriceForm {
  name: string;
  price: string;
}

const EMPTY_PRICE_FORM: PriceForm = { name: '', price: '' };
const NEGATIVE_PRICE = 'A price cannot be negative.';
/** Every row, in edit mode too, is this tall, so a long list can render only what is in view. */
const ROW_HEIGHT = 56;
const treatmentKey = (row: { id: string }) => row.id;

export function filterTreatments(rows: readonly ProcedureRow[], search: string): ProcedureRow[] {
  const needle = search.toLowerCase();
  return needle ? rows.filter((row) => row.name.toLowerCase().includes(needle)) : [...rows];
}

/** The clinic's price list, with adding, editing in place, deleting and a CSV import. */
export function TreatmentsPricingPage() {
  const { clinicId } = useCurrentClinic();
  const { can } = usePermissions();
  const procedures = useRead(
    () => backendClient.from<ProcedureRow>('procedures').select('*').order('name'),
    [],
  );
  const [search, setSearch] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [adding, setAdding] = useState(false);
  const [addForm, setAddForm] = useState<PriceForm>(EMPTY_PRICE_FORM);
  const [importing, setImporting] = useState(false);
  const [importBusy, setImportBusy] = useState(false);
  const [imported, setImported] = useState(0);
  const [editingId, setEditingId] = useState<string | null>(null);
  const [editForm, setEditForm] = useState<PriceForm>(EMPTY_PRICE_FORM);
  const load = procedures.retry;
  const rows = readData(procedures);
  const shown = useMemo(() => filterTreatments(rows ?? [], search), [rows, search]);
  const list = useRowWindow(shown, treatmentKey, {
    rowHeight: ROW_HEIGHT,
    wholeUpTo: WINDOW_FROM_ROWS,
  });

  const add = async (event: FormEvent) => {
    event.preventDefault();
    const name = addForm.name.trim();
    if (!name) return;
    setError(null);
    const price = priceFromText(addForm.price);
    if (price < 0) return setError(NEGATIVE_PRICE);
    const { error: insertError } = await backendClient
      .from('procedures')
      .insert({ name, price, clinic_id: clinicId });
    if (insertError) return setError(insertError.message);
    setAddForm(EMPTY_PRICE_FORM);
    setAdding(false);
    load();
  };

  const saveEdit = async (id: string) => {
    setError(null);
    const price = priceFromText(editForm.price);
    if (price < 0) return setError(NEGATIVE_PRICE);
    const { error: updateError } = await backendClient
      .from('procedures')
      .update({ name: editForm.name, price })
      .eq('id', id);
    if (updateError) return setError(updateError.message);
    setEditingId(null);
    load();
  };

  const remove = async (id: string) => {
    const { error: deleteError } = await backendClient.from('procedures').delete().eq('id', id);
    if (deleteError) setError(deleteError.message);
    load();
  };

  const importFile = async (file: File) => {
    setImportBusy(true);
    setImported(0);
    const parsed = parseTreatmentsCsv(await file.text());
    if (parsed.refused.length > 0) {
      setError(describeRefusedLines(parsed.refused));
    } else if (parsed.rows.length > 0) {
      const insertError = await insertTreatments(backendClient, parsed.rows, clinicId, setImported);
      if (insertError) setError(insertError.message);
      load();
    }
    setImportBusy(false);
    setImporting(false);
  };

  const mayWrite = can('staff', 'write');
  return (
    <div>
      <PageHeader
        title="Treatments & Pricing"
        subtitle="What you offer and what it costs, used across billing."
      />
      <div className="mb-4 flex flex-wrap items-center gap-2">
        <div className="relative min-w-56 flex-1">
          <Search
            aria-hidden="true"
            className="absolute top-1/2 left-3 h-4 w-4 -translate-y-1/2 text-gray-400"
          />
          <input
            type="search"
            value={search}
            placeholder="Search treatments..."
            onChange={(event) => setSearch(event.target.value)}
            className={`${INPUT_CLASS} pl-9`}
          />
        </div>
        {mayWrite && (
          <>
            <button
              type="button"
              onClick={() => setImporting(true)}
              className="inline-flex items-center gap-2 rounded-lg border border-gray-300 bg-white px-4 py-2 text-sm font-medium text-ink hover:bg-gray-50"
            >
              <Upload aria-hidden="true" className="h-4 w-4" />
              Import
            </button>
            <button
              type="button"
              onClick={() => setAdding(true)}
              className="inline-flex items-center gap-2 rounded-lg bg-accent-700 px-4 py-2 text-sm font-semibold text-white hover:bg-accent-800"
            >
              <Plus aria-hidden="true" className="h-4 w-4" />
              Add Treatment
            </button>
          </>
        )}
      </div>
      {error && <ErrorBox message={error} onClose={() => setError(null)} />}
      <WindowedTable
        list={list}
        headings={[{ label: 'Name' }, { label: 'Price' }, { label: 'Actions', className: 'w-28' }]}
      >
        <ReadRows read={procedures} what="the price list" columns={3}>
          {() =>
            shown.length === 0 ? (
              <tr>
                <td colSpan={3} className="px-4 py-8 text-center text-ink-muted">
                  No treatments yet
                </td>
              </tr>
            ) : (
              <>
                {list.parts.map((part) => {
                  if (part.kind === 'space')
                    return <SpaceRow key={part.key} height={part.height} columns={3} />;
                  const row = shown[part.index];
                  return row.id === editingId ? (
                    <tr key={row.id} {...list.rowProps(part.index)} style={{ height: ROW_HEIGHT }}>
                      <td className="px-4 py-2">
                        <input
                          aria-label="Treatment name"
                          value={editForm.name}
                          onChange={(event) =>
                            setEditForm({ ...editForm, name: event.target.value })
                          }
                          className={INPUT_CLASS}
                        />
                      </td>
                      <td className="px-4 py-2">
                        <input
                          aria-label="Price"
                          type="number"
                          min="0"
                          value={editForm.price}
                          onChange={(event) =>
                            setEditForm({ ...editForm, price: event.target.value })
                          }
                          className={`${INPUT_CLASS} w-32`}
                        />
                      </td>
                      <td className="px-4 py-2">
                        <span className="flex gap-1">
                          <button
                            type="button"
                            onClick={() => void saveEdit(row.id)}
                            className="inline-flex items-center gap-1 rounded bg-accent-700 px-2 py-1 text-xs font-semibold text-white"
                          >
                            <Check aria-hidden="true" className="h-3.5 w-3.5" />
                            Save
                          </button>
                          <button
                            type="button"
                            onClick={() => setEditingId(null)}
                            className="inline-flex items-center gap-1 rounded border border-gray-300 px-2 py-1 text-xs text-ink"
                          >
                            <X aria-hidden="true" className="h-3.5 w-3.5" />
                            Cancel
                          </button>
                        </span>
                      </td>
                    </tr>
                  ) : (
                    <tr key={row.id} {...list.rowProps(part.index)} style={{ height: ROW_HEIGHT }}>
                      <td className="truncate px-4 py-2 text-ink" title={row.name}>
                        {row.name}
                      </td>
                      <td className="px-4 py-2 text-ink">₹{row.price ?? 0}</td>
                      <td className="px-4 py-2">
                        <RowEditDeleteButtons
                          name={row.name}
                          onEdit={() => {
                            setEditingId(row.id);
                            setEditForm({ name: row.name, price: String(row.price ?? 0) });
                          }}
                          onDelete={() => void remove(row.id)}
                        />
                      </td>
                    </tr>
                  );
                })}
              </>
            )
          }
        </ReadRows>
      </WindowedTable>
      <Modal
        open={adding}
        onClose={() => {
          setAdding(false);
          setError(null);
        }}
        title="Add Treatment"
      >
        <form onSubmit={(event) => void add(event)} className="flex flex-col gap-4">
          <label className="flex flex-col gap-1.5 text-sm font-medium text-ink">
            Treatment name
            <input
              value={addForm.name}
              onChange={(event) => setAddForm({ ...addForm, name: event.target.value })}
              className={DIALOG_INPUT_CLASS}
            />
          </label>
          <label className="flex flex-col gap-1.5 text-sm font-medium text-ink">
            ₹ Price
            <input
              type="number"
              min="0"
              step="any"
              value={addForm.price}
              onChange={(event) => setAddForm({ ...addForm, price: event.target.value })}
              className={DIALOG_INPUT_CLASS}
            />
          </label>
          {error && <ErrorBox message={error} />}
          <button
            type="submit"
            className="rounded-lg bg-accent-700 px-4 py-2 text-sm font-semibold text-white hover:bg-accent-800"
          >
            Add
          </button>
        </form>
      </Modal>
      <Modal
        closeOnBackdrop
        open={importing}
        onClose={() => setImporting(false)}
        title="Import Treatments"
      >
        <label className="flex cursor-pointer flex-col items-center gap-2 rounded-xl border-2 border-dashed border-gray-300 p-8 text-center hover:bg-gray-50">
          {importBusy ? (
            <Spinner className="h-6 w-6" />
          ) : (
            <Upload aria-hidden="true" className="h-6 w-6 text-gray-500" />
          )}
          <span className="text-sm font-medium text-ink">
            {importBusy && imported > 0 ? `${imported} stored...` : 'Upload a CSV'}
          </span>
          <span className="text-xs text-ink-muted">Columns: name, price</span>
          <input
            type="file"
            accept=".csv"
            aria-label="CSV file"
            className="sr-only"
            disabled={importBusy}
            onChange={(event) => {
              const file = event.target.files?.[0];
              event.target.value = '';
              if (file) void importFile(file);
            }}
          />
        </label>
      </Modal>
    </div>
  );
}
