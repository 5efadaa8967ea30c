import { FileText, Trash2 } from 'lucide-react';
import { UploadButton, UploadStatus } from './FileUpload';
import {
  filterImaging,
  IMAGING_CATEGORIES,
  imagingChips,
  type ImagingCategory,
  type ImagingFilter,
  type ImagingRow,
} from './profileFiles';
import { FilterChips } from './FilterChips';
import { localeDate } from './profileFormat';
import { EmptyBox, IconButton, INPUT, Loading, MUTED } from './profileUi';

export interface ImagingTabProps {
  rows: readonly ImagingRow[];
  loading: boolean;
  filter: ImagingFilter;
  onFilterChange(filter: ImagingFilter): void;
  category: ImagingCategory;
  onCategoryChange(category: ImagingCategory): void;
  note: string;
  onNoteChange(note: string): void;
  uploading: boolean;
  error: string | null;
  /** Null without the right to upload. */
  onUpload: ((file: File) => void) | null;
  /** Null without the right to remove. */
  onRemove: ((row: ImagingRow) => void) | null;
}

/** A PDF cannot be drawn as a picture: its tile shows a document sign instead. */
function isPdf(row: ImagingRow): boolean {
  return /pdf/i.test(row.file_type ?? '') || /\.pdf$/i.test(row.file_url ?? '');
}

export function ImagingTab(props: ImagingTabProps) {
  const shown = filterImaging(props.rows, props.filter);
  const { onUpload, onRemove } = props;
  return (
    <div className="space-y-4">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h2 className="text-base font-semibold text-ink dark:text-white">Imaging</h2>
          <p className={MUTED}>X-rays, scans and intraoral photos</p>
        </div>
        {onUpload && (
          <UploadButton
            text="Upload"
            accept="image/*,.pdf"
            inputLabel="Upload imaging file"
            onUpload={onUpload}
          />
        )}
      </div>
      <FilterChips
        label="Imaging categories"
        chips={imagingChips(props.rows)}
        value={props.filter}
        onChange={props.onFilterChange}
      />
      {onUpload && (
        <div className="flex flex-wrap gap-2">
          <select
            aria-label="Category for next upload"
            value={props.category}
            onChange={(event) => props.onCategoryChange(event.target.value as ImagingCategory)}
            className={INPUT}
          >
            {IMAGING_CATEGORIES.map((category) => (
              <option key={category} value={category}>
                {category}
              </option>
            ))}
          </select>
          <input
            type="text"
            aria-label="Note for next upload"
            placeholder="Optional note or tooth number for next upload"
            value={props.note}
            onChange={(event) => props.onNoteChange(event.target.value)}
            className={`${INPUT} min-w-0 flex-1`}
          />
        </div>
      )}
      <UploadStatus error={props.error} uploading={props.uploading} />
      {props.loading ? (
        <Loading />
      ) : shown.length === 0 ? (
        <EmptyBox
          heading="No imaging yet"
          text="Upload an IOPA, OPG or intraoral photo and it will appear here."
        />
      ) : (
        <ul className="grid grid-cols-2 gap-3 sm:grid-cols-3 lg:grid-cols-4">
          {shown.map((row) => (
            <li
              key={row.id}
              className="overflow-hidden rounded-2xl border border-gray-200 bg-white dark:border-slate-800 dark:bg-slate-900"
            >
              <a href={row.file_url ?? undefined} target="_blank" rel="noreferrer">
                {isPdf(row) ? (
                  <span
                    role="img"
                    aria-label={row.label || 'Clinical file'}
                    className="flex aspect-square w-full items-center justify-center bg-gray-100 text-ink-muted dark:bg-slate-800"
                  >
                    <FileText aria-hidden="true" className="h-10 w-10" />
                  </span>
                ) : (
                  <img
                    src={row.file_url ?? undefined}
                    alt={row.label || 'Clinical file'}
                    loading="lazy"
                    className="aspect-square w-full bg-gray-100 object-cover dark:bg-slate-800"
                  />
                )}
              </a>
              <div className="flex items-start gap-2 p-2">
                <div className="min-w-0 flex-1">
                  <p className="truncate text-sm font-medium text-ink dark:text-white">
                    {row.label || row.file_name || 'Untitled'}
                  </p>
                  <p className="truncate text-xs text-ink-muted">
                    {row.category || 'Photo'} · {localeDate(row.created_at)}
                  </p>
                </div>
                {onRemove && (
                  <IconButton
                    label="Remove file"
                    onClick={() => onRemove(row)}
                    className="rounded p-1 text-red-600 hover:bg-red-50 dark:hover:bg-red-950"
                  >
                    <Trash2 aria-hidden="true" className="h-4 w-4" />
                  </IconButton>
                )}
              </div>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
