import type { BackendClient } from './createBackendClient';
import type { BackendError, BackendResult, Row } from './types';

/**
 * The column of `row` that the backend's error names as missing, or null when the error
 * names none of them. Reads both `column "x" of relation "t" does not exist` and the
 * schema-cache form `Could not find the 'x' column of 't'`, in any letter case, with the
 * name bare, quoted or table-qualified.
 */
export function findMissingColumn(error: BackendError | null, row: Row): string | null {
  if (!error?.message) return null;
  const message = error.message;
  const patterns = [
    /column\s+["'`]?(?:[A-Za-z0-9_]+\.)?([A-Za-z0-9_]+)["'`]?\s+(?:of\s+relation\s+\S+\s+)?does\s+not\s+exist/i,
    /could\s+not\s+find\s+the\s+["'`]?([A-Za-z0-9_]+)["'`]?\s+column/i,
  ];
  const keys = Object.keys(row);
  for (const pattern of patterns) {
    const named = pattern.exec(message)?.[1];
    if (!named) continue;
    const found = keys.find((key) => key.toLowerCase() === named.toLowerCase());
    if (found) return found;
  }
  return null;
}

type Attempt<T> = (row: Row) => PromiseLike<BackendResult<T>>;

export interface SchemaRetryOptions {
  /**
   * Columns the write must not go without: when the backend reports one of them missing,
   * the write stops with an error naming it instead of storing the row without it.
   */
  required?: readonly string[];
}

async function writeDroppingMissing<T>(
  table: string,
  row: Row,
  attempt: Attempt<T>,
  failure: string,
  required: readonly string[] = [],
): Promise<BackendResult<T>> {
  let current: Row = { ...row };
  const attempts = Object.keys(row).length + 1;
  for (let i = 0; i < attempts; i += 1) {
    const result = await attempt(current);
    if (!result.error) return result;
    const missing = findMissingColumn(result.error, current);
    if (!missing) return result;
    if (required.includes(missing)) {
      return {
        data: null,
        error: { message: `Your "${table}" table has no "${missing}" column.` },
      };
    }
    const { [missing]: _dropped, ...rest } = current;
    current = rest;
  }
  return { data: null, error: { message: `${failure}: unresolved schema mismatch` } };
}

/**
 * Inserts `row` into `table`, dropping each column the backend reports as missing and trying
 * again. Answers the inserted row (`select('*')`), or the first error that names no column.
 */
export function insertWithSchemaRetry<T = Row>(
  client: Pick<BackendClient, 'from'>,
  table: string,
  row: Row,
  options: SchemaRetryOptions = {},
): Promise<BackendResult<T>> {
  return writeDroppingMissing<T>(
    table,
    row,
    (current) =>
      client.from(table).insert(current).select('*').single() as unknown as PromiseLike<
        BackendResult<T>
      >,
    `Could not insert into ${table}`,
    options.required,
  );
}

/**
 * Updates the row of `table` whose `id` is `id` with `changes`, dropping each column the
 * backend reports as missing and trying again. Answers the updated rows.
 */
export function updateWithSchemaRetry<T = Row>(
  client: Pick<BackendClient, 'from'>,
  table: string,
  id: string,
  changes: Row,
  options: SchemaRetryOptions = {},
): Promise<BackendResult<T[]>> {
  return writeDroppingMissing<T[]>(
    table,
    changes,
    (current) =>
      client.from(table).update(current).eq('id', id).select('*') as unknown as PromiseLike<
        BackendResult<T[]>
      >,
    `Could not update ${table}`,
    options.required,
  );
}
