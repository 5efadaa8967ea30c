import { ArrowLeft, Download, FileSpreadsheet, Table2, Trash2, Upload } from 'lucide-react';
import { useMemo, useRef, useState, type DragEvent } from 'react';
import { Modal } from '../foundation/ui/Modal';
import { useToast } from '../foundation/ui/ToastProvider';
import { insertPatientsInOrder } from './importPatients';
import {
  blankImportRow,
  downloadCsv,
  importSummary,
  isManualRowReady,
  manualRowToPatient,
  PATIENT_TEMPLATE_FILE,
  patientTemplateRows,
  previewImportText,
  previewRowToPatient,
  type ManualImportRow,
  type PreviewRow,
} from './patientCsv';
import { keepPhoneDigits } from './patientForm';
import { capitalise } from './patientRecords';
import { SpaceRow } from '../foundation/ui/SpaceRow';
import { useRowWindow } from '../foundation/ui/useRowWindow';

export interface ImportPatientsDialogProps {
  rootClinicId: string | null;
  onClose(): void;
  /** After an import ran to its end: the page reloads its list. */
  onImported(): void;
}

type Step = 'choose' | 'csv' | 'manual';

const PROGRESS_EVERY_MS = 250;

const BUTTON =
  'rounded-lg px-4 py-2 text-sm font-medium disabled:cursor-not-allowed disabled:opacity-50';
const PRIMARY = `${BUTTON} bg-brand-600 text-white hover:bg-brand-700`;
const SECONDARY = `${BUTTON} border border-gray-300 text-ink hover:bg-gray-50`;
const INPUT =
  'w-full rounded-md border border-gray-300 px-2 py-1.5 text-sm focus:border-brand-500 focus:outline-none';

function downloadImportTemplate() {
  downloadCsv(PATIENT_TEMPLATE_FILE, patientTemplateRows());
}

/** "Add Patients": from a CSV file with a preview first, or typed into a small table. */
export function ImportPatientsDialog({
  rootClinicId,
  onClose,
  onImported,
}: ImportPatientsDialogProps) {
  const { showToast } = useToast();
  const [step, setStep] = useState<Step>('choose');
  const [preview, setPreview] = useState<PreviewRow[] | null>(null);
  const [fileName, setFileName] = useState('');
  const [fileError, setFileError] = useState<string | null>(null);
  const [manualRows, setManualRows] = useState<ManualImportRow[]>(() => [
    blankImportRow(),
    blankImportRow(),
    blankImportRow(),
  ]);
  const [importing, setImporting] = useState(false);
  const [progress, setProgress] = useState<{ done: number; total: number } | null>(null);
  const fileInput = useRef<HTMLInputElement | null>(null);

  const readPatientCsvFile = async (file: File) => {
    setFileError(null);
    setFileName(file.name);
    let text: string;
    try {
      text = await file.text();
    } catch {
      setFileError('This file could not be read.');
      setPreview(null);
      return;
    }
    const result = previewImportText(text);
    setPreview(result.rows);
    setFileError(result.error);
  };

  const runImport = async (rows: Record<string, unknown>[]) => {
    setImporting(true);
    setProgress({ done: 0, total: rows.length });
    let shownAt = 0;
    // Redrawing the count after every insert would slow a long import; a few times a second is enough.
    const report = (done: number) => {
      const now = performance.now();
      if (now - shownAt < PROGRESS_EVERY_MS && done < rows.length) return;
      shownAt = now;
      setProgress({ done, total: rows.length });
    };
    const { succeeded, failed } = await insertPatientsInOrder(rows, report);
    setImporting(false);
    setProgress(null);
    onClose();
    onImported();
    showToast(importSummary(succeeded, failed));
  };

  const validRows = useMemo(() => preview?.filter((row) => row.valid) ?? [], [preview]);
  const readyRows = manualRows.filter(isManualRowReady);

  const importCsvPatients = () => {
    if (importing) return;
    if (validRows.length === 0 || !rootClinicId) {
      showToast('No valid rows to import.', 'error');
      return;
    }
    void runImport(validRows.map((row) => previewRowToPatient(row, rootClinicId)));
  };

  const importManualPatients = () => {
    if (importing) return;
    if (readyRows.length === 0 || !rootClinicId) {
      showToast('Add at least one patient with a name and valid phone number.', 'error');
      return;
    }
    void runImport(readyRows.map((row) => manualRowToPatient(row, rootClinicId)));
  };

  const backToChoose = () => {
    setStep('choose');
    setPreview(null);
    setFileError(null);
  };

  const chooseAnother = () => {
    setPreview(null);
    setFileName('');
    if (fileInput.current) fileInput.current.value = '';
  };

  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    const file = event.dataTransfer.files[0];
    if (file) void readPatientCsvFile(file);
  };

  const progressLine = progress && (
    <p role="status" className="text-sm text-ink-muted">
      {progress.done} of {progress.total} added
    </p>
  );

  return (
    <Modal
      open
      onClose={importing ? () => undefined : onClose}
      title="Add Patients"
      subtitle="Import from a spreadsheet or add manually"
      icon={<Upload aria-hidden="true" className="h-5 w-5" />}
    >
      {step === 'choose' && (
        <div className="grid gap-3 sm:grid-cols-2">
          <ChoiceCard
            icon={<FileSpreadsheet aria-hidden="true" className="h-6 w-6" />}
            title="Import from CSV"
            line="Bulk-add many patients from a spreadsheet."
            onClick={() => setStep('csv')}
          />
          <ChoiceCard
            icon={<Table2 aria-hidden="true" className="h-6 w-6" />}
            title="Enter manually in a table"
            line="Type several patients row by row, then import them all together."
            onClick={() => setStep('manual')}
          />
        </div>
      )}

      {step === 'csv' && (
        <div className="space-y-4">
          <BackLink onClick={backToChoose} disabled={importing} />
          {preview === null ? (
            <>
              <ol className="list-decimal space-y-1 pl-5 text-sm text-ink">
                <li>Download our template — it already has the right column headers.</li>
                <li>
                  Fill in one patient per row. <strong>Name</strong> and{' '}
                  <strong>Phone Number</strong> are required; everything else is optional.
                </li>
                <li>
                  Save as <strong>.csv</strong> and upload it below.
                </li>
              </ol>
              <button
                type="button"
                onClick={downloadImportTemplate}
                className={`${SECONDARY} flex items-center gap-2`}
              >
                <Download aria-hidden="true" className="h-4 w-4" />
                Download template
              </button>
              {fileError && (
                <div
                  role="alert"
                  className="rounded-lg border border-red-200 bg-red-50 px-3 py-2 text-sm text-red-700"
                >
                  {fileError}
                </div>
              )}
              <label
                onDragOver={(event) => event.preventDefault()}
                onDrop={onDrop}
                className="flex cursor-pointer flex-col items-center gap-1 rounded-xl border-2 border-dashed border-gray-300 px-4 py-8 text-center hover:border-brand-400 hover:bg-brand-50/40"
              >
                <Upload aria-hidden="true" className="h-6 w-6 text-ink-muted" />
                <span className="text-sm font-medium text-ink">
                  Click to choose a CSV file, or drag it here
                </span>
                <span className="text-xs text-ink-muted">.csv files only</span>
                <input
                  ref={fileInput}
                  type="file"
                  accept=".csv"
                  aria-label="CSV file"
                  className="sr-only"
                  onChange={(event) => {
                    const file = event.target.files?.[0];
                    if (file) void readPatientCsvFile(file);
                  }}
                />
              </label>
            </>
          ) : (
            <>
              <p className="text-sm text-ink">
                <span className="font-medium">{fileName}</span> · {validRows.length} ready to import
              </p>
              <PreviewTable rows={preview} />
              <p className="text-xs text-ink-muted">
                Rows without a name or a valid 10-digit phone number, or with a registration date
                that cannot be read, are skipped.
              </p>
              {progressLine}
              <div className="flex flex-wrap justify-end gap-2">
                <button
                  type="button"
                  onClick={chooseAnother}
                  disabled={importing}
                  className={SECONDARY}
                >
                  Choose another file
                </button>
                <button
                  type="button"
                  onClick={importCsvPatients}
                  disabled={importing}
                  className={PRIMARY}
                >
                  {importing ? 'Importing...' : `Import ${validRows.length} patients`}
                </button>
              </div>
            </>
          )}
        </div>
      )}

      {step === 'manual' && (
        <div className="space-y-4">
          <div className="flex items-center justify-between">
            <BackLink onClick={() => setStep('choose')} disabled={importing} />
            <span className="text-sm text-ink-muted">{readyRows.length} ready to import</span>
          </div>
          <p className="text-sm text-ink">
            Add one row per patient. <strong>Name</strong> and <strong>Phone Number</strong> are
            required.
          </p>
          <ManualTable rows={manualRows} onChange={setManualRows} />
          <button
            type="button"
            onClick={() => setManualRows((rows) => [...rows, blankImportRow()])}
            className="text-sm font-medium text-brand-700 hover:underline"
          >
            Add another patient
          </button>
          <p className="text-xs text-ink-muted">Rows without a name or valid phone are skipped.</p>
          {progressLine}
          <div className="flex justify-end gap-2">
            <button type="button" onClick={onClose} disabled={importing} className={SECONDARY}>
              Cancel
            </button>
            <button
              type="button"
              onClick={importManualPatients}
              disabled={importing}
              className={PRIMARY}
            >
              {importing ? 'Importing...' : `Import ${readyRows.length} patients`}
            </button>
          </div>
        </div>
      )}
    </Modal>
  );
}

function ChoiceCard(props: {
  icon: React.ReactNode;
  title: string;
  line: string;
  onClick(): void;
}) {
  return (
    <button
      type="button"
      onClick={props.onClick}
      className="flex flex-col items-start gap-2 rounded-xl border border-gray-200 p-4 text-left hover:border-brand-400 hover:bg-brand-50/40"
    >
      <span className="text-brand-700">{props.icon}</span>
      <span className="text-sm font-semibold text-ink">{props.title}</span>
      <span className="text-xs text-ink-muted">{props.line}</span>
    </button>
  );
}

function BackLink({ onClick, disabled }: { onClick(): void; disabled: boolean }) {
  return (
    <button
      type="button"
      onClick={onClick}
      disabled={disabled}
      className="flex items-center gap-1 text-sm font-medium text-brand-700 hover:underline disabled:opacity-50"
    >
      <ArrowLeft aria-hidden="true" className="h-4 w-4" />
      Back
    </button>
  );
}

const PREVIEW_ROW_HEIGHT = 36;
/** Column headers with their share of the dialog's width, so every column fits. */
const PREVIEW_COLUMNS: readonly [string, string][] = [
  ['Name', '20%'],
  ['Gender', '12%'],
  ['Age', '8%'],
  ['Phone', '18%'],
  ['Treatment', '14%'],
  ['Registered', '15%'],
  ['Status', '13%'],
];

// A file's rows are told apart by their place in it.
const previewKey = (_row: PreviewRow, index: number) => String(index);

/** Every row of the file, drawing only those in view; skipped rows tinted red. */
function PreviewTable({ rows }: { rows: readonly PreviewRow[] }) {
  const view = useRowWindow(rows, previewKey, { rowHeight: PREVIEW_ROW_HEIGHT });
  const dash = (text: string) => text || '—';
  return (
    <div ref={view.boxRef} className="max-h-72 overflow-auto rounded-xl border border-gray-200">
      <table className="w-full table-fixed text-xs" aria-rowcount={view.rowCount}>
        <colgroup>
          {PREVIEW_COLUMNS.map(([header, width]) => (
            <col key={header} style={{ width }} />
          ))}
        </colgroup>
        <thead className="sticky top-0 bg-gray-50">
          <tr aria-rowindex={1}>
            {PREVIEW_COLUMNS.map(([header]) => (
              <th
                key={header}
                scope="col"
                className="truncate px-1.5 py-2 text-left font-semibold text-ink-muted"
              >
                {header}
              </th>
            ))}
          </tr>
        </thead>
        <tbody ref={view.listRef}>
          {view.parts.map((part) => {
            if (part.kind === 'space')
              return (
                <SpaceRow key={part.key} height={part.height} columns={PREVIEW_COLUMNS.length} />
              );
            const row = rows[part.index];
            return (
              <tr
                key={part.index}
                {...view.rowProps(part.index)}
                style={{ height: PREVIEW_ROW_HEIGHT }}
                className={`border-t border-gray-100 ${row.valid ? '' : 'bg-red-50 text-red-800'}`}
              >
                <td className="truncate px-1.5">{dash(row.name)}</td>
                <td className="truncate px-1.5">{dash(capitalise(row.gender))}</td>
                <td className="truncate px-1.5">{dash(row.age)}</td>
                <td className="truncate px-1.5">{dash(row.phone)}</td>
                <td className="truncate px-1.5">{dash(row.treatment)}</td>
                <td className="truncate px-1.5">{dash(row.registered_at)}</td>
                <td className="truncate px-1.5 font-medium">{row.valid ? 'Ready' : 'Skipped'}</td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}

function ManualTable({
  rows,
  onChange,
}: {
  rows: ManualImportRow[];
  onChange(rows: ManualImportRow[]): void;
}) {
  const update = (id: string, changes: Partial<ManualImportRow>) =>
    onChange(rows.map((row) => (row.id === id ? { ...row, ...changes } : row)));
  return (
    <div className="overflow-x-auto rounded-xl border border-gray-200">
      <table className="w-full min-w-[640px] text-xs">
        <thead className="bg-gray-50">
          <tr>
            {['Name *', 'Gender', 'Age', 'Phone *', 'Treatment', 'Registered On'].map((header) => (
              <th
                key={header}
                scope="col"
                className="px-2 py-2 text-left font-semibold text-ink-muted"
              >
                {header}
              </th>
            ))}
            <th scope="col">
              <span className="sr-only">Remove</span>
            </th>
          </tr>
        </thead>
        <tbody>
          {rows.map((row) => (
            <tr key={row.id} className="border-t border-gray-100">
              <td className="p-1">
                <input
                  aria-label="Name"
                  placeholder="Full name"
                  value={row.name}
                  onChange={(e) => update(row.id, { name: e.target.value })}
                  className={INPUT}
                />
              </td>
              <td className="p-1">
                <select
                  aria-label="Gender"
                  value={row.gender}
                  onChange={(e) => update(row.id, { gender: e.target.value })}
                  className={INPUT}
                >
                  <option value="">—</option>
                  <option value="male">Male</option>
                  <option value="female">Female</option>
                  <option value="other">Other</option>
                </select>
              </td>
              <td className="w-16 p-1">
                <input
                  aria-label="Age"
                  placeholder="Age"
                  inputMode="numeric"
                  value={row.age}
                  onChange={(e) =>
                    update(row.id, { age: e.target.value.replace(/\D/g, '').slice(0, 2) })
                  }
                  className={INPUT}
                />
              </td>
              <td className="p-1">
                <input
                  aria-label="Phone"
                  placeholder="Phone"
                  inputMode="numeric"
                  value={row.phone}
                  onChange={(e) => update(row.id, { phone: keepPhoneDigits(e.target.value) })}
                  className={INPUT}
                />
              </td>
              <td className="p-1">
                <input
                  aria-label="Treatment"
                  placeholder="e.g. Cleaning"
                  value={row.treatment}
                  onChange={(e) => update(row.id, { treatment: e.target.value })}
                  className={INPUT}
                />
              </td>
              <td className="p-1">
                <input
                  aria-label="Registered On"
                  type="date"
                  value={row.registeredAt}
                  onChange={(e) => update(row.id, { registeredAt: e.target.value })}
                  className={INPUT}
                />
              </td>
              <td className="p-1">
                <button
                  type="button"
                  aria-label="Remove row"
                  onClick={() => onChange(rows.filter((r) => r.id !== row.id))}
                  className="rounded p-1 text-ink-muted hover:bg-red-50 hover:text-red-600"
                >
                  <Trash2 aria-hidden="true" className="h-4 w-4" />
                </button>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
