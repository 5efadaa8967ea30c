import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';

/** Rows drawn beyond each edge of the view, so a quick scroll or a Tab onward shows no gap. */
const OVERSCAN = 6;

/** A drawn row, by its index in the list, or the space kept for rows not drawn. */
export type WindowPart =
  { kind: 'row'; index: number } | { kind: 'space'; key: string; height: number };

export interface WindowedRows {
  /** Put on the element whose children are the rows (a tbody, a ul). */
  listRef(node: HTMLElement | null): void;
  /** In order: each row to draw (with `data-window-index` set to its index) and the spaces between. */
  parts: WindowPart[];
}

/** The data attribute each drawn row carries, so that its height is learnt. */
export const WINDOW_INDEX = 'data-window-index';

/** The clipping boxes between a list and the page: each scrolls or hides what leaves it. */
function clippingAncestors(list: HTMLElement): HTMLElement[] {
  const boxes: HTMLElement[] = [];
  for (let node = list.parentElement; node && node !== document.body; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY;
    if (overflow && overflow !== 'visible') boxes.push(node);
  }
  return boxes;
}

/** What of the list shows, in pixels from its top, within the screen and every clipping box. */
function visibleExtent(list: HTMLElement, boxes: readonly HTMLElement[]) {
  const listTop = list.getBoundingClientRect().top;
  let top = 0;
  let bottom = window.innerHeight;
  for (const box of boxes) {
    const rect = box.getBoundingClientRect();
    top = Math.max(top, rect.top);
    bottom = Math.min(bottom, rect.bottom);
  }
  // Without layout (a box not drawn yet) a screen from the top of the list is assumed.
  if (bottom <= top)
    return {
      top: Math.max(0, top - listTop),
      bottom: Math.max(0, top - listTop) + window.innerHeight,
    };
  return { top: top - listTop, bottom: bottom - listTop };
}

/** The first index whose row ends below `y`, over offsets where row i spans [o[i], o[i+1]). */
function rowAt(offsets: readonly number[], y: number) {
  let low = 0;
  let high = offsets.length - 1;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (offsets[middle + 1] <= y) low = middle + 1;
    else high = middle;
  }
  return low;
}

/**
 * The rows of a long list that its view shows, so that only those are drawn however many are
 * held; the list scrolls with the page or inside any box. Rows may differ in height: each
 * drawn row's height is learnt, and a row never drawn counts as the average of those that
 * were (or `estimate`). The row holding the focus stays drawn while scrolled away, so the
 * keyboard never loses its place.
 */
export function useWindowedRows(keys: readonly string[], estimate: number): WindowedRows {
  const heights = useRef(new Map<string, number>());
  const measured = useRef({ sum: 0, count: 0 });
  const [learnt, setLearnt] = useState(0);
  const [view, setView] = useState(() => ({ top: 0, bottom: window.innerHeight }));
  const [pinned, setPinned] = useState<string | null>(null);
  const list = useRef<HTMLElement | null>(null);
  const boxes = useRef<HTMLElement[]>([]);
  const detach = useRef<() => void>(() => {});
  const frame = useRef(0);
  const keysNow = useRef(keys);
  keysNow.current = keys;

  const offsets = useMemo(() => {
    const guess = measured.current.count ? measured.current.sum / measured.current.count : estimate;
    const at = new Array<number>(keys.length + 1);
    at[0] = 0;
    for (let i = 0; i < keys.length; i++)
      at[i + 1] = at[i] + (heights.current.get(keys[i]) ?? guess);
    return at;
    // `learnt` moves on whenever a height is learnt.
  }, [keys, estimate, learnt]);

  const first = Math.max(0, rowAt(offsets, view.top) - OVERSCAN);
  const last = Math.min(
    keys.length,
    rowAt(offsets, Math.max(view.top, view.bottom)) + 1 + OVERSCAN,
  );
  // Only a change of the rows drawn draws again; a scroll within them costs nothing.
  const range = useRef({ first, last, offsets });
  range.current = { first, last, offsets };

  const follow = useCallback(() => {
    frame.current = 0;
    const node = list.current;
    if (!node) return;
    const next = visibleExtent(node, boxes.current);
    const { first: from, last: to, offsets: at } = range.current;
    const nextFirst = Math.max(0, rowAt(at, next.top) - OVERSCAN);
    const nextLast = Math.min(at.length - 1, rowAt(at, next.bottom) + 1 + OVERSCAN);
    if (nextFirst !== from || nextLast !== to) setView(next);
  }, []);

  const listRef = useCallback(
    (node: HTMLElement | null) => {
      detach.current();
      detach.current = () => {};
      list.current = node;
      if (!node) return;
      boxes.current = clippingAncestors(node);
      const onFocusIn = (event: FocusEvent) => {
        const row = (event.target as HTMLElement).closest?.(`[${WINDOW_INDEX}]`);
        const index = Number(row?.getAttribute(WINDOW_INDEX));
        if (row && node.contains(row)) setPinned(keysNow.current[index] ?? null);
      };
      const onFocusOut = (event: FocusEvent) => {
        const to = event.relatedTarget as Node | null;
        if (!to || !node.contains(to)) setPinned(null);
      };
      // A scroll of the page or of any box around the list (scroll events do not bubble),
      // looked at once a frame.
      const onScroll = () => {
        if (!frame.current) frame.current = requestAnimationFrame(follow);
      };
      document.addEventListener('scroll', onScroll, { capture: true, passive: true });
      window.addEventListener('resize', onScroll);
      node.addEventListener('focusin', onFocusIn);
      node.addEventListener('focusout', onFocusOut);
      detach.current = () => {
        document.removeEventListener('scroll', onScroll, { capture: true });
        window.removeEventListener('resize', onScroll);
        cancelAnimationFrame(frame.current);
        frame.current = 0;
        node.removeEventListener('focusin', onFocusIn);
        node.removeEventListener('focusout', onFocusOut);
      };
      setView(visibleExtent(node, boxes.current));
    },
    [follow],
  );

  // Learns the heights of the rows drawn for the first time, once each: every reading makes
  // the browser lay the page out, so rows already known are not read again.
  useLayoutEffect(() => {
    const node = list.current;
    if (!node) return;
    let changed = false;
    for (const child of node.children) {
      const index = child.getAttribute(WINDOW_INDEX);
      const key = index === null ? undefined : keys[Number(index)];
      if (key === undefined || heights.current.has(key)) continue;
      const height = child.getBoundingClientRect().height;
      if (height <= 0) continue;
      measured.current.sum += height;
      measured.current.count += 1;
      heights.current.set(key, height);
      changed = true;
    }
    if (changed) setLearnt((count) => count + 1);
  });
  // New rows (the next page, a new search) may now reach into the view; looked at after the
  // paint, so that a page's answer is drawn in one layout.
  useEffect(follow, [follow, offsets]);

  const parts = useMemo(() => {
    const drawn: number[] = [];
    const pin = pinned === null ? -1 : keys.indexOf(pinned);
    if (pin >= 0 && pin < first) drawn.push(pin);
    for (let i = first; i < last; i++) drawn.push(i);
    if (pin >= last) drawn.push(pin);
    const shown: WindowPart[] = [];
    let next = 0;
    for (const index of drawn) {
      if (index > next)
        shown.push({ kind: 'space', key: `space-${next}`, height: offsets[index] - offsets[next] });
      shown.push({ kind: 'row', index });
      next = index + 1;
    }
    if (next < keys.length) {
      shown.push({ kind: 'space', key: 'space-end', height: offsets[keys.length] - offsets[next] });
    }
    return shown;
  }, [keys, offsets, first, last, pinned]);

  return { listRef, parts };
}
