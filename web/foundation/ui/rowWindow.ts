/** Rows drawn beyond each edge of the view, so a quick scroll or a Tab onward shows no gap. */
export const OVERSCAN = 6;

/** A drawn row, by its index in the list, or the space kept for rows not drawn. */
export type WindowPart =
  { kind: 'row'; index: number } | { kind: 'space'; key: string; height: number };

/** What of a list shows, in pixels from the list's top. */
export interface ViewSpan {
  top: number;
  bottom: number;
}

/**
 * Each row's top in pixels from the list's top, then the list's height: row i spans
 * [at[i], at[i + 1]). A row whose height is not known counts as `guess`.
 */
export function rowOffsets(
  keys: readonly string[],
  heights: ReadonlyMap<string, number>,
  guess: number,
): number[] {
  const at = new Array<number>(keys.length + 1);
  at[0] = 0;
  for (let i = 0; i < keys.length; i++) at[i + 1] = at[i] + (heights.get(keys[i]) ?? guess);
  return at;
}

/** The first row that ends below `y` (the last row for a `y` past the end). */
function rowAt(offsets: readonly number[], y: number) {
  let low = 0;
  let high = Math.max(0, offsets.length - 2);
  while (low < high) {
    const middle = (low + high) >> 1;
    if (offsets[middle + 1] <= y) low = middle + 1;
    else high = middle;
  }
  return low;
}

export interface WindowRequest {
  offsets: readonly number[];
  view: ViewSpan;
  /** A row drawn wherever the view is (the one holding the focus), or -1. */
  pinned?: number;
  /** Lists of at most this many rows are drawn whole. */
  wholeUpTo?: number;
  overscan?: number;
}

export interface RowWindow {
  /** The run of rows drawn for the view: [first, last). */
  first: number;
  last: number;
  /** In order: each row to draw and the spaces between. */
  parts: WindowPart[];
}

/** The rows of a list to draw for what of it shows, and the space that stands for the others. */
export function rowWindow({
  offsets,
  view,
  pinned = -1,
  wholeUpTo = 0,
  overscan = OVERSCAN,
}: WindowRequest): RowWindow {
  const count = offsets.length - 1;
  let first = 0;
  let last = count;
  if (count > wholeUpTo) {
    const span = Math.max(0, view.bottom - view.top);
    // A view past the end (a list that shrank under a scrolled box) shows the last screenful.
    const top = Math.max(0, Math.min(view.top, offsets[count] - span));
    const bottom = Math.max(top, Math.min(view.bottom, top + span));
    first = Math.max(0, rowAt(offsets, top) - overscan);
    last = Math.min(count, rowAt(offsets, bottom) + 1 + overscan);
  }
  const drawn: number[] = [];
  if (pinned >= 0 && pinned < first) drawn.push(pinned);
  for (let i = first; i < last; i++) drawn.push(i);
  if (pinned >= last && pinned < count) drawn.push(pinned);
  const parts: WindowPart[] = [];
  let next = 0;
  for (const index of drawn) {
    if (index > next)
      parts.push({ kind: 'space', key: `space-${next}`, height: offsets[index] - offsets[next] });
    parts.push({ kind: 'row', index });
    next = index + 1;
  }
  if (next < count)
    parts.push({ kind: 'space', key: 'space-end', height: offsets[count] - offsets[next] });
  return { first, last, parts };
}
