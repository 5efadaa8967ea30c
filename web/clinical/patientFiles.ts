/** A visit's scans and documents: their categories, limits, stored paths and labels. */

export const DOCUMENT_CATEGORIES = [
  'X-Ray',
  'RVG',
  'OPG',
  'CBCT',
  'Intra-Oral',
  'Report',
  'Consent',
] as const;

export type DocumentCategory = (typeof DOCUMENT_CATEGORIES)[number];

/** The largest file kept: 10 MB. */
export const MAX_DOCUMENT_BYTES = 10 * 1024 * 1024;

export const ACCEPTED_DOCUMENT_TYPES = 'image/png,image/jpeg,image/webp,application/pdf';

export const DOCUMENTS_BUCKET = 'xrays';

/** A `patient_xrays` row as the panel lists it. */
export interface VisitDocument {
  id: string;
  file_name?: string | null;
  file_url?: string | null;
  file_type?: string | null;
  category?: string | null;
  notes?: string | null;
  uploaded_at?: string | null;
  created_at?: string | null;
}

/** Every character but an ASCII letter, a digit, ".", "_" or "-" becomes "-". */
export function sanitiseFileName(name: string): string {
  return name.replace(/[^A-Za-z0-9._-]/g, '-');
}

/** Where a file goes in the bucket: the patient's folder, the time and the safe name. */
export function documentPath(patientId: string, fileName: string, ms: number): string {
  return `${patientId}/${ms}-${sanitiseFileName(fileName)}`;
}

/** The files within the size limit, in order, and the names of those over it. */
export function splitBySize<F extends { name: string; size: number }>(
  files: readonly F[],
): { kept: F[]; skipped: string[] } {
  const kept: F[] = [];
  const skipped: string[] = [];
  for (const file of files) {
    if (file.size > MAX_DOCUMENT_BYTES) skipped.push(file.name);
    else kept.push(file);
  }
  return { kept, skipped };
}

export function documentDate(row: VisitDocument, now: Date = new Date()): Date {
  const text = row.uploaded_at || row.created_at;
  const date = text ? new Date(text) : now;
  return Number.isNaN(date.getTime()) ? now : date;
}

/** Newest first by document date. */
export function sortDocuments(rows: readonly VisitDocument[]): VisitDocument[] {
  const now = new Date();
  return rows
    .map((row) => ({ row, time: documentDate(row, now).getTime() }))
    .sort((a, b) => b.time - a.time)
    .map(({ row }) => row);
}

/** "PDF", "PNG", "JPG" for image/jpeg; "FILE" without a type. */
export function typeLabel(type: string | null | undefined): string {
  if (!type) return 'FILE';
  const slash = type.indexOf('/');
  const subtype = (slash >= 0 ? type.slice(slash + 1) : type).toUpperCase();
  return subtype === 'JPEG' ? 'JPG' : subtype;
}

export function isImageType(type: string | null | undefined): boolean {
  return Boolean(type?.startsWith('image/'));
}

const plural = (count: number) => (count === 1 ? '' : 's');

export function uploadButtonLabel(count: number): string {
  return `Upload ${count} File${plural(count)}`;
}

export function uploadedText(count: number): string {
  return `${count} file${plural(count)} uploaded.`;
}

const SHORT_DATE = new Intl.DateTimeFormat('en-GB', { day: '2-digit', month: 'short' });

export function shortDocumentDate(row: VisitDocument): string {
  return SHORT_DATE.format(documentDate(row));
}
