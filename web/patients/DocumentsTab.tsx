import { Download, FileText, Trash2 } from 'lucide-react';
import { useEffect, useRef, useState, type DragEvent } from 'react';
import { FilterChips } from './FilterChips';
import { localeDate } from './profileFormat';
import { UploadButton, UploadStatus } from './FileUpload';
import {
  documentChips,
  filterDocuments,
  type DocumentEntry,
  type DocumentsFilter,
} from './profileFiles';
import { BUTTON, Card, Loading, MUTED } from './profileUi';

export interface DocumentsTabProps {
  entries: readonly DocumentEntry[];
  loading: boolean;
  filter: DocumentsFilter;
  onFilterChange(filter: DocumentsFilter): void;
  uploading: boolean;
  error: string | null;
  /** Null without the right to upload. */
  onUpload: ((file: File) => void) | null;
  /** Asked for by the Overview's "Upload Document": open the picker once the tab shows. */
  pickerRequested: boolean;
  onPickerOpened(): void;
  onOpenInvoice(invoiceId: string): void;
  onDownload(entry: DocumentEntry): void;
  /** Null for the entries the user may not delete. */
  deleteOf(entry: DocumentEntry): (() => void) | null;
  onPaperwork(): void;
  /** Null without the right to write prescriptions. */
  onNewPrescription: (() => void) | null;
  onNewInvoice: (() => void) | null;
}

function EntryBody({ entry }: { entry: DocumentEntry }) {
  return (
    <>
      <FileText aria-hidden="true" className="h-5 w-5 shrink-0 text-brand-600" />
      <span className="min-w-0 flex-1">
        <span className="block truncate font-medium text-ink dark:text-white">{entry.title}</span>
        <span className="block text-xs text-ink-muted">
          {entry.category} · {localeDate(entry.time)}
        </span>
        <span className="block truncate text-xs text-ink-muted">{entry.line}</span>
      </span>
    </>
  );
}

export function DocumentsTab(props: DocumentsTabProps) {
  const picker = useRef<HTMLInputElement>(null);
  const [dragging, setDragging] = useState(false);
  const shown = filterDocuments(props.entries, props.filter);
  const { onUpload, pickerRequested, onPickerOpened } = props;

  useEffect(() => {
    if (!pickerRequested) return;
    onPickerOpened();
    picker.current?.click();
  }, [pickerRequested, onPickerOpened]);

  const drop = (event: DragEvent) => {
    event.preventDefault();
    setDragging(false);
    if (!onUpload) return;
    for (const file of Array.from(event.dataTransfer.files)) onUpload(file);
  };

  return (
    <div className="grid gap-4 lg:grid-cols-3">
      <div className="min-w-0 space-y-3 lg:col-span-2">
        <div className="flex flex-wrap items-start justify-between gap-2">
          <FilterChips
            label="Document folders"
            chips={documentChips(props.entries)}
            value={props.filter}
            onChange={props.onFilterChange}
          />
          {onUpload && (
            <UploadButton
              text="Upload Document"
              accept=".pdf,image/*,.doc,.docx"
              inputLabel="Upload document file"
              inputRef={picker}
              onUpload={onUpload}
            />
          )}
        </div>
        <section
          aria-label="Documents"
          onDragOver={(event) => {
            if (!onUpload) return;
            event.preventDefault();
            setDragging(true);
          }}
          onDragLeave={() => setDragging(false)}
          onDrop={drop}
          className={`space-y-2 rounded-2xl border bg-white p-4 dark:bg-slate-900 ${
            dragging
              ? 'border-brand-600 ring-2 ring-brand-600'
              : 'border-gray-200 dark:border-slate-800'
          }`}
        >
          <UploadStatus error={props.error} uploading={props.uploading} />
          {props.loading ? (
            <Loading />
          ) : shown.length === 0 ? (
            <div className="py-8 text-center">
              <p className="font-medium text-ink dark:text-white">No documents yet</p>
              <p className={MUTED}>
                Drag &amp; drop or click to upload PDFs and other attachments. Up to 48 MB each.
              </p>
            </div>
          ) : (
            <ul className="divide-y divide-gray-100 dark:divide-slate-800">
              {shown.map((entry) => {
                const remove = props.deleteOf(entry);
                const invoiceId = entry.invoiceId;
                const rowClass = 'flex min-w-0 flex-1 items-center gap-3 text-left';
                return (
                  <li key={entry.key} className="flex items-center gap-2 py-2 text-sm">
                    {entry.href ? (
                      <a href={entry.href} target="_blank" rel="noreferrer" className={rowClass}>
                        <EntryBody entry={entry} />
                      </a>
                    ) : invoiceId ? (
                      <button
                        type="button"
                        onClick={() => props.onOpenInvoice(invoiceId)}
                        className={rowClass}
                      >
                        <EntryBody entry={entry} />
                      </button>
                    ) : (
                      <div className={rowClass}>
                        <EntryBody entry={entry} />
                      </div>
                    )}
                    {entry.download && (
                      <button
                        type="button"
                        className={`${BUTTON} inline-flex items-center gap-1`}
                        onClick={() => props.onDownload(entry)}
                      >
                        <Download aria-hidden="true" className="h-4 w-4" />
                        Download
                      </button>
                    )}
                    {remove && (
                      <button
                        type="button"
                        className={`${BUTTON} inline-flex items-center gap-1 text-red-600 dark:text-red-400`}
                        onClick={remove}
                      >
                        <Trash2 aria-hidden="true" className="h-4 w-4" />
                        Delete
                      </button>
                    )}
                  </li>
                );
              })}
            </ul>
          )}
        </section>
      </div>
      <Card title="Quick actions">
        <div className="flex flex-col gap-2">
          <button type="button" className={BUTTON} onClick={props.onPaperwork}>
            Create Medical Form
          </button>
          <button type="button" className={BUTTON} onClick={props.onPaperwork}>
            Create Consent Form
          </button>
          {props.onNewPrescription && (
            <button type="button" className={BUTTON} onClick={props.onNewPrescription}>
              Create Prescription
            </button>
          )}
          {props.onNewInvoice && (
            <button type="button" className={BUTTON} onClick={props.onNewInvoice}>
              Create Invoice
            </button>
          )}
        </div>
      </Card>
    </div>
  );
}
