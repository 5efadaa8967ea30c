import type { BackendClient } from '../foundation/backend/createBackendClient';
import type { BackendError, Row } from '../foundation/backend/types';

import { MASTER_LIST_TABLES, type MasterListKey } from './masterListTables';

export interface MasterListInfo {
  key: MasterListKey;
  label: string;
  table: string;
}

const MASTER_LIST_LABELS: Readonly<Record<MasterListKey, string>> = {
  chief_complaints: 'Chief Complaints',
  medical_history: 'Medical History',
  clinical_advice: 'Clinical Advice',
  on_examination: 'On Examination',
  dental_history: 'Dental History',
  diagnosis: 'Diagnosis',
  allergies: 'Allergies',
  ongoing_medication: 'Ongoing Medication',
};

/** The eight practice master lists, in sidebar order. */
export const MASTER_LISTS: readonly MasterListInfo[] = (
  Object.keys(MASTER_LIST_TABLES) as MasterListKey[]
).map((key) => ({ key, label: MASTER_LIST_LABELS[key], table: MASTER_LIST_TABLES[key] }));

export function isMasterListKey(section: string): section is MasterListKey {
  return section in MASTER_LIST_TABLES;
}

export const NAME_COLUMN_CANDIDATES = [
  'name',
  'title',
  'label',
  'text',
  'item',
  'item_name',
  'advice',
  'value',
] as const;
export const DESCRIPTION_COLUMN_CANDIDATES = [
  'description',
  'notes',
  'details',
  'desc',
  'note',
] as const;
export const CATEGORY_COLUMN_CANDIDATES = ['category', 'heading', 'group_name', 'section'] as const;
export const IGNORED_COLUMNS = ['id', 'created_at', 'updated_at', 'user_id', 'clinic_id'] as const;

/** Which columns of a master-list table hold an entry's name, description and category. */
export interface ListColumns {
  nameCol: string | null;
  descCol: string | null;
  descUnsupported: boolean;
  categoryCol: string | null;
}

export interface MasterListItem {
  id: string;
  name: string;
  description: string | null;
  category: string | null;
}

export const DIAGNOSIS_GROUP_ORDER = [
  'Bacterial & Infectious',
  'Physical Damage & Wear',
  'Alignment, Growth & Development',
  'Gum & Supporting Structures',
  'Sensitivity & Appearance',
] as const;

export const UNCATEGORIZED = 'Uncategorized';

/** The newest rows a list shows. */
export const MASTER_LIST_LIMIT = 200;

/** Learns the table's columns from one stored row. */
export function guessListColumns(row: Row): ListColumns {
  const keys = Object.keys(row).filter(
    (key) => !(IGNORED_COLUMNS as readonly string[]).includes(key),
  );
  const first = (candidates: readonly string[], except: string | null) =>
    candidates.find((name) => name !== except && keys.includes(name)) ?? null;
  const nameCol =
    first(NAME_COLUMN_CANDIDATES, null) ?? keys.find((key) => typeof row[key] === 'string') ?? null;
  const descCol = first(DESCRIPTION_COLUMN_CANDIDATES, nameCol);
  return {
    nameCol,
    descCol,
    descUnsupported: descCol === null,
    categoryCol: first(CATEGORY_COLUMN_CANDIDATES, nameCol),
  };
}

/** The backend refused because the column does not exist. */
export function isMissingColumnError(error: BackendError | null, column: string): boolean {
  if (!error) return false;
  if (error.code === '42703' || error.code === 'PGRST204') return true;
  const message = (error.message ?? '').toLowerCase();
  const name = column.toLowerCase();
  return (
    message.includes(name) &&
    (message.includes('does not exist') || message.includes('could not find'))
  );
}

const asText = (value: unknown): string | null =>
  typeof value === 'string' ? value : value === null || value === undefined ? null : String(value);

/** Stored rows as entries, nameless ones dropped, in name order. */
export function itemsFromRows(rows: readonly Row[], columns: ListColumns | null): MasterListItem[] {
  const nameCol = columns?.nameCol ?? 'name';
  return rows
    .map((row) => ({
      id: String(row.id),
      name: asText(row[nameCol]) ?? '',
      description: columns?.descCol ? asText(row[columns.descCol]) : null,
      category: columns?.categoryCol ? asText(row[columns.categoryCol]) : null,
    }))
    .filter((item) => item.name !== '')
    .sort((a, b) => a.name.localeCompare(b.name));
}

export function filterItems(items: readonly MasterListItem[], search: string): MasterListItem[] {
  const needle = search.toLowerCase();
  return items.filter((item) => item.name.toLowerCase().includes(needle));
}

export interface DiagnosisGroup {
  heading: string;
  items: MasterListItem[];
}

/** Entries under their category: the named groups first, others by name, "Uncategorized" last. */
export function groupDiagnoses(items: readonly MasterListItem[]): DiagnosisGroup[] {
  const groups = new Map<string, MasterListItem[]>();
  for (const item of items) {
    const heading = item.category?.trim() || UNCATEGORIZED;
    groups.set(heading, [...(groups.get(heading) ?? []), item]);
  }
  const named = DIAGNOSIS_GROUP_ORDER as readonly string[];
  const rank = (heading: string) =>
    heading === UNCATEGORIZED
      ? named.length + 1
      : named.includes(heading)
        ? named.indexOf(heading)
        : named.length;
  return [...groups.entries()]
    .sort(([a], [b]) => rank(a) - rank(b) || a.localeCompare(b))
    .map(([heading, entries]) => ({ heading, items: entries }));
}

type Client = Pick<BackendClient, 'from'>;

/** The newest rows first, so an entry just saved is always among those read. */
export function readListRows(client: Client, table: string) {
  return client
    .from<Row>(table)
    .select('*')
    .order('created_at', { ascending: false })
    .limit(MASTER_LIST_LIMIT);
}

export type NameTrial = { nameCol: string; id: string; error: null } | { error: string };

/** Inserts the entry under each name-column candidate in turn until one exists. */
export async function insertWithNameTrial(
  client: Client,
  table: string,
  name: string,
  clinicId: string | null,
): Promise<NameTrial> {
  for (const column of NAME_COLUMN_CANDIDATES) {
    const { data, error } = await client
      .from<Row>(table)
      .insert({ [column]: name, clinic_id: clinicId })
      .select('id')
      .single();
    if (!error && data) return { nameCol: column, id: String(data.id), error: null };
    if (!isMissingColumnError(error, column)) return { error: error?.message ?? 'Unknown error.' };
  }
  return {
    error: `Could not determine the name column for "${table}". None of the expected column names (${NAME_COLUMN_CANDIDATES.join(', ')}) exist on this table.`,
  };
}

/**
 * Writes the text into the first candidate column the table has. Answers that column, null
 * when the table has none of them, or the backend's message for any other refusal.
 */
export async function updateWithColumnTrial(
  client: Client,
  table: string,
  id: string,
  candidates: readonly string[],
  value: string,
): Promise<{ column: string | null; error: string | null }> {
  for (const column of candidates) {
    const { error } = await client
      .from(table)
      .update({ [column]: value })
      .eq('id', id);
    if (!error) return { column, error: null };
    if (!isMissingColumnError(error, column)) return { column: null, error: error.message };
  }
  return { column: null, error: null };
}
