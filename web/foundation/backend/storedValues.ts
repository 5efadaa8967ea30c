/**
 * Stored values read the way the client means them. A row may have been written by another
 * program or an older client, so a column can hold another shape than this client writes: each
 * reader takes what it can and says when it cannot, and never throws.
 */

/** A text, or a number written as one; anything else is no text. */
export function readText(value: unknown): string | undefined {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return undefined;
}

/** A number, or a text holding one; anything else is no number. */
export function readNumber(value: unknown): number | undefined {
  if (typeof value === 'number') return Number.isFinite(value) ? value : undefined;
  if (typeof value !== 'string' || value.trim() === '') return undefined;
  const number = Number(value);
  return Number.isFinite(number) ? number : undefined;
}

/**
 * A list of texts: a list keeps its texts and numbers (as texts), a lone text or number is a
 * list of one, and nothing stored is an empty list. Null when the value cannot be read as a
 * list at all (an object, a flag), so that the caller can keep it as it was.
 */
export function readTextList(value: unknown): string[] | null {
  if (value === null || value === undefined) return [];
  if (Array.isArray(value)) {
    return value.map(readText).filter((item): item is string => item !== undefined);
  }
  const text = readText(value);
  if (text === undefined) return null;
  return text.trim() === '' ? [] : [text];
}

export function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}
