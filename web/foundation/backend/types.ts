/** A failure as the backend (or the client, for local checks) reports it. */
export interface BackendError {
  message: string;
  code?: string;
  details?: unknown;
  hint?: unknown;
  /** HTTP status, when the failure came from an answer. */
  status?: number;
}

/** Every call answers this: data or an error, never a thrown backend failure. */
export interface BackendResult<T> {
  data: T | null;
  error: BackendError | null;
}

export type JsonValue =
  string | number | boolean | null | JsonValue[] | { [key: string]: JsonValue };

export type Row = Record<string, unknown>;
