/** Lists longer than this scroll in a box that renders only the rows in view. */
export const WINDOW_FROM_ROWS = 60;
export const OVERSCAN_ROWS = 10;

export interface RowWindow {
  start: number;
  end: number;
  padTop: number;
  padBottom: number;
}

/** The rows to render of `count` equally tall rows, seen through a box scrolled to `scrollTop`. */
export function rowWindow(
  count: number,
  rowHeight: number,
  scrollTop: number,
  viewportHeight: number,
  overscan = OVERSCAN_ROWS,
): RowWindow {
  if (count <= WINDOW_FROM_ROWS) return { start: 0, end: count, padTop: 0, padBottom: 0 };
  const inView = Math.ceil(viewportHeight / rowHeight);
  // A list that just shrank under a scrolled box still shows its last screenful.
  const first = Math.min(
    Math.floor(Math.max(0, scrollTop) / rowHeight),
    Math.max(0, count - inView),
  );
  const start = Math.max(0, first - overscan);
  const end = Math.min(count, first + inView + overscan);
  return { start, end, padTop: start * rowHeight, padBottom: (count - end) * rowHeight };
}
