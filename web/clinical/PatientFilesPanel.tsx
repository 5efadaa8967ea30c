import { FileText, Trash2, Upload, X } from 'lucide-react';
import {
  useCallback,
  useImperativeHandle,
  useRef,
  useState,
  type ChangeEvent,
  type DragEvent,
  type Ref,
} from 'react';
import { backendClient } from '../foundation/backend/backendClient';
import { useRead } from '../foundation/backend/useRead';
import { useConfirm } from '../foundation/ui/ConfirmProvider';
import { Modal } from '../foundation/ui/Modal';
import { ReadView } from '../foundation/ui/ReadView';
import { Spinner } from '../foundation/ui/Spinner';
import { useToast } from '../foundation/ui/ToastProvider';
import {
  ACCEPTED_DOCUMENT_TYPES,
  DOCUMENT_CATEGORIES,
  isImageType,
  shortDocumentDate,
  splitBySize,
  typeLabel,
  uploadButtonLabel,
  uploadedText,
  type DocumentCategory,
  type VisitDocument,
} from './patientFiles';
import { readVisitDocuments, uploadVisitDocuments } from './patientFilesData';

export interface PatientFilesHandle {
  /** Opens the upload dialog afresh. */
  openUpload(): void;
  /** True while the upload dialog is open with a file or notes in it. */
  isDirty(): boolean;
}

export interface PatientFilesPanelProps {
  patient: { id: string };
  casePaperId?: string | null;
  /** Inside the workspace: no heading of its own. */
  bare?: boolean;
  ref?: Ref<PatientFilesHandle>;
}

/** The scans and documents of one visit, with their upload dialog. */
export function PatientFilesPanel({
  patient,
  casePaperId = null,
  bare = false,
  ref,
}: PatientFilesPanelProps) {
  const { showToast } = useToast();
  const confirm = useConfirm();
  // A failed read is said with Try again, never drawn as a visit without documents.
  const documents = useRead(
    () => readVisitDocuments(backendClient, patient.id, casePaperId),
    [patient.id, casePaperId],
  );
  const [uploading, setUploading] = useState(false);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [category, setCategory] = useState<DocumentCategory>('X-Ray');
  const [files, setFiles] = useState<File[]>([]);
  const [notes, setNotes] = useState('');
  const [dragging, setDragging] = useState(false);
  const picker = useRef<HTMLInputElement>(null);
  const openUpload = useCallback(() => {
    setCategory('X-Ray');
    setFiles([]);
    setNotes('');
    setDialogOpen(true);
  }, []);

  useImperativeHandle(
    ref,
    () => ({
      openUpload,
      isDirty: () => dialogOpen && (files.length > 0 || notes.trim() !== ''),
    }),
    [openUpload, dialogOpen, files, notes],
  );

  const addFiles = (chosen: readonly File[]) => {
    const { kept, skipped } = splitBySize(chosen);
    for (const name of skipped) showToast(`${name} is over 10 MB and was skipped.`, 'error');
    if (kept.length > 0) setFiles((current) => [...current, ...kept]);
  };

  const picked = (event: ChangeEvent<HTMLInputElement>) => {
    addFiles([...(event.target.files ?? [])]);
    // Emptied so that the same file can be picked again.
    event.target.value = '';
  };

  const dropped = (event: DragEvent) => {
    event.preventDefault();
    setDragging(false);
    addFiles([...event.dataTransfer.files]);
  };

  const upload = async () => {
    if (files.length === 0) return;
    setUploading(true);
    const uploaded = await uploadVisitDocuments(backendClient, {
      patientId: patient.id,
      casePaperId,
      files,
      category,
      notes,
      onFailure: (message) => showToast(message, 'error'),
    });
    setUploading(false);
    if (uploaded === 0) return;
    showToast(uploadedText(uploaded));
    setDialogOpen(false);
    documents.retry();
  };

  const remove = async (row: VisitDocument) => {
    if (!(await confirm('Delete this document? This cannot be undone.'))) return;
    const { error } = await backendClient.from('patient_xrays').delete().eq('id', row.id);
    if (error) {
      showToast(`Could not delete document: ${error.message}`, 'error');
      return;
    }
    documents.update((rows) => rows.filter((entry) => entry.id !== row.id));
  };

  return (
    <div>
      {!bare && (
        <div className="mb-3 flex items-center justify-between">
          <h3 className="text-base font-semibold">Documents &amp; Scans</h3>
          <button
            type="button"
            onClick={openUpload}
            className="inline-flex items-center gap-1.5 rounded-lg bg-brand-600 px-3 py-1.5 text-sm font-semibold text-white hover:bg-brand-700"
          >
            <Upload aria-hidden="true" className="h-4 w-4" />
            Upload
          </button>
        </div>
      )}

      <ReadView read={documents} what="this visit's documents">
        {(rows) =>
          rows.length === 0 ? (
            <p className="py-4 text-sm text-ink-muted">No documents uploaded</p>
          ) : (
            <ul className="grid grid-cols-2 gap-3 sm:grid-cols-3">
              {rows.map((row) => (
                <DocumentCard key={row.id} row={row} onDelete={() => void remove(row)} />
              ))}
            </ul>
          )
        }
      </ReadView>

      <Modal
        open={dialogOpen}
        onClose={() => setDialogOpen(false)}
        title="Upload Scans & Documents"
      >
        <div className="space-y-4 text-ink dark:text-slate-100">
          <div>
            <p className="mb-2 text-sm font-medium">Select Category</p>
            <div className="flex flex-wrap gap-2">
              {DOCUMENT_CATEGORIES.map((value) => (
                <button
                  key={value}
                  type="button"
                  aria-pressed={category === value}
                  onClick={() => setCategory(value)}
                  className={`rounded-full border px-3 py-1 text-sm font-medium ${
                    category === value
                      ? 'border-brand-600 bg-brand-600 text-white'
                      : 'border-gray-300 text-ink-muted hover:bg-gray-50 dark:border-slate-700 dark:text-slate-300 dark:hover:bg-slate-800'
                  }`}
                >
                  {value}
                </button>
              ))}
            </div>
          </div>

          <div>
            <p className="mb-2 text-sm font-medium">Files</p>
            <button
              type="button"
              onClick={() => picker.current?.click()}
              onDragOver={(event) => {
                event.preventDefault();
                setDragging(true);
              }}
              onDragLeave={() => setDragging(false)}
              onDrop={dropped}
              className={`flex w-full flex-col items-center gap-1 rounded-xl border-2 border-dashed px-4 py-6 text-center ${
                dragging
                  ? 'border-brand-600 bg-brand-50 dark:bg-slate-800'
                  : 'border-gray-300 hover:bg-gray-50 dark:border-slate-600 dark:hover:bg-slate-800'
              }`}
            >
              <Upload aria-hidden="true" className="h-6 w-6 text-brand-600" />
              <span className="text-sm font-semibold">Click to Browse or Drop Files</span>
              <span className="text-xs text-ink-muted dark:text-slate-400">
                Supports JPG, PNG, PDF up to 10MB
              </span>
            </button>
            <input
              ref={picker}
              type="file"
              multiple
              accept={ACCEPTED_DOCUMENT_TYPES}
              onChange={picked}
              className="hidden"
              data-testid="document-picker"
            />
            {files.length > 0 && (
              <ul className="mt-2 space-y-1">
                {files.map((file, index) => (
                  <li
                    key={`${file.name}-${index}`}
                    className="flex items-center justify-between rounded-lg bg-gray-50 px-3 py-1.5 text-sm dark:bg-slate-800"
                  >
                    <span className="min-w-0 truncate">
                      {file.name} ({typeLabel(file.type)})
                    </span>
                    <button
                      type="button"
                      aria-label={`Remove ${file.name}`}
                      onClick={() => setFiles((current) => current.filter((_, i) => i !== index))}
                      className="rounded p-1 text-gray-500 hover:bg-gray-200"
                    >
                      <X aria-hidden="true" className="h-4 w-4" />
                    </button>
                  </li>
                ))}
              </ul>
            )}
          </div>

          <div>
            <label htmlFor="document-notes" className="mb-1 block text-sm font-medium">
              Clinical Notes
            </label>
            <textarea
              id="document-notes"
              rows={3}
              value={notes}
              onChange={(event) => setNotes(event.target.value)}
              placeholder="Add findings or diagnosis for these scans..."
              className="w-full rounded-lg border border-gray-300 bg-white px-3 py-2 text-sm dark:border-slate-700 dark:bg-slate-950"
            />
          </div>

          <div className="flex justify-end">
            <button
              type="button"
              disabled={files.length === 0 || uploading}
              onClick={() => void upload()}
              className="inline-flex items-center gap-2 rounded-lg bg-brand-600 px-4 py-2 text-sm font-semibold text-white hover:bg-brand-700 disabled:opacity-50"
            >
              {uploading && <Spinner className="h-4 w-4" />}
              {uploading ? 'Uploading...' : uploadButtonLabel(files.length)}
            </button>
          </div>
        </div>
      </Modal>
    </div>
  );
}

function DocumentCard({ row, onDelete }: { row: VisitDocument; onDelete(): void }) {
  const name = row.file_name ?? '';
  return (
    <li className="group relative overflow-hidden rounded-xl border [contain-intrinsic-size:auto_13rem] [content-visibility:auto] border-gray-200 bg-white dark:border-slate-700 dark:bg-slate-900">
      <a
        href={row.file_url ?? undefined}
        target="_blank"
        rel="noopener noreferrer"
        className="flex h-28 items-center justify-center bg-gray-50 dark:bg-slate-800"
      >
        {isImageType(row.file_type) && row.file_url ? (
          <img
            src={row.file_url}
            alt={name}
            loading="lazy"
            className="h-full w-full object-cover"
          />
        ) : (
          <FileText aria-label="File" className="h-10 w-10 text-gray-400" />
        )}
      </a>
      <div className="space-y-0.5 p-2">
        <p className="flex flex-wrap gap-1 text-[11px] font-semibold uppercase">
          {row.category && (
            <span className="rounded bg-brand-50 px-1.5 text-brand-700 dark:bg-slate-800 dark:text-brand-300">
              {row.category}
            </span>
          )}
          <span className="rounded bg-gray-100 px-1.5 text-gray-600 dark:bg-slate-800 dark:text-slate-300">
            {typeLabel(row.file_type)}
          </span>
        </p>
        <p className="truncate text-sm font-medium" title={name}>
          {name}
        </p>
        {row.notes && <p className="line-clamp-2 text-xs text-ink-muted">{row.notes}</p>}
        <p className="text-xs text-ink-muted">{shortDocumentDate(row)}</p>
      </div>
      <button
        type="button"
        aria-label={`Delete ${name || 'document'}`}
        onClick={onDelete}
        className="absolute top-1.5 right-1.5 rounded-lg bg-white/90 p-1.5 text-red-600 opacity-0 shadow group-hover:opacity-100 focus:opacity-100 dark:bg-slate-900/90"
      >
        <Trash2 aria-hidden="true" className="h-4 w-4" />
      </button>
    </li>
  );
}
