/** The add and match rules of a master-list tag input. */

export interface Suggestion {
  id: string;
  name: string;
}

/** The list after adding `term`, or null when it adds nothing (empty or already there). */
export function addTerm(values: readonly string[], term: string): string[] | null {
  const trimmed = term.trim();
  if (!trimmed) return null;
  const lower = trimmed.toLowerCase();
  if (values.some((value) => value.toLowerCase() === lower)) return null;
  return [...values, trimmed];
}

export function removeTerm(values: readonly string[], term: string): string[] {
  return values.filter((value) => value !== term);
}

/**
 * The backend's `ilike` takes `*` as a wildcard and has no escape for it, so the rows that
 * come back are kept only when they hold the typed text literally, ignoring case.
 */
export function literalMatches(rows: readonly Suggestion[], text: string): Suggestion[] {
  const lower = text.toLowerCase();
  return rows.filter((row) => row.name.toLowerCase().includes(lower));
}

/**
 * Rows the existence check reads. Without a `*` the case-insensitive match is an equality
 * test and one row settles it; a `*` widens the match, so more rows are read and compared.
 */
export function existenceReadLimit(term: string): number {
  return term.includes('*') ? 50 : 1;
}

export function hasExactName(rows: readonly Record<string, unknown>[], term: string): boolean {
  const lower = term.toLowerCase();
  return rows.some((row) => typeof row.name === 'string' && row.name.toLowerCase() === lower);
}

/** Rows as they come from the backend, checked: only those with a text id and name. */
export function toSuggestions(rows: readonly Record<string, unknown>[] | null): Suggestion[] {
  return (rows ?? []).flatMap((row) =>
    typeof row.name === 'string' && row.name && row.id != null
      ? [{ id: String(row.id), name: row.name }]
      : [],
  );
}
