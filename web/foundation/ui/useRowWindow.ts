import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { rowOffsets, rowWindow, type ViewSpan, type WindowPart } from './rowWindow';

export type { WindowPart } from './rowWindow';

/** The data attribute each drawn row carries, so that its height is learnt and its focus kept. */
export const WINDOW_INDEX = 'data-window-index';

export interface RowWindowOptions {
  /** A row's height in pixels, or its usual height where rows differ: each drawn row's is learnt. */
  rowHeight: number;
  /** For a list read a page at a time: told whenever the rows drawn reach the last one held. */
  onEndReached?: () => void;
  /** Whether every row is held; false while pages remain, so the size is said to be unknown. */
  complete?: boolean;
  /** Lists of at most this many rows are drawn whole. */
  wholeUpTo?: number;
}

export interface RowWindowView {
  /** On the list's own scrolling box, where it has one (without it the list scrolls with the page). */
  boxRef(node: HTMLElement | null): void;
  /** On the element whose children are the rows (a tbody, a ul). */
  listRef(node: HTMLElement | null): void;
  /** In place of both, on a list that is its own scrolling box. */
  scrollingListRef(node: HTMLElement | null): void;
  /** In order: each row to draw and the spaces between. */
  parts: WindowPart[];
  /** Whether some rows may be left undrawn (the list is longer than `wholeUpTo`). */
  windowed: boolean;
  /** The table's aria-rowcount, its heading row counted: -1 while pages remain. */
  rowCount: number;
  /** A table row's attributes: its place among the table's rows, the heading row first. */
  rowProps(index: number): { [WINDOW_INDEX]: number; 'aria-rowindex': number };
  /** A list item's attributes: its place in the list and the list's size (-1 while pages remain). */
  itemProps(index: number): {
    [WINDOW_INDEX]: number;
    'aria-posinset': number;
    'aria-setsize': number;
  };
}

/**
 * The clipping boxes from a list (where it scrolls itself) to the page: each scrolls or hides
 * what leaves it.
 */
function clippingAncestors(list: HTMLElement, box: HTMLElement | null): HTMLElement[] {
  const boxes: HTMLElement[] = [];
  const from = list === box ? list : list.parentElement;
  for (let node = from; node && node !== document.body; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY;
    if (node === box || (overflow && overflow !== 'visible')) boxes.push(node);
  }
  return boxes;
}

/** Rows drawn at the least where nothing is laid out yet, so that the first paint is not bare. */
const MIN_DRAWN = 24;

/** What of the list shows, within the screen and every clipping box. */
function visibleExtent(
  list: HTMLElement,
  boxes: readonly HTMLElement[],
  box: HTMLElement | null,
  rowHeight: number,
): ViewSpan {
  // A list that is its own scrolling box holds its rows that far above its top.
  const listTop = list.getBoundingClientRect().top - (list === box ? list.scrollTop : 0);
  let top = 0;
  let bottom = window.innerHeight;
  for (const clip of boxes) {
    const rect = clip.getBoundingClientRect();
    top = Math.max(top, rect.top);
    bottom = Math.min(bottom, rect.bottom);
  }
  if (bottom > top) return { top: top - listTop, bottom: bottom - listTop };
  // Without layout (a box not drawn yet) the list is taken to start at the top of its box,
  // scrolled as far as the box is, and to show a screenful of at least MIN_DRAWN rows.
  const scrolled = box?.scrollTop ?? Math.max(0, top - listTop);
  const span = box?.clientHeight || Math.max(window.innerHeight, MIN_DRAWN * rowHeight);
  return { top: scrolled, bottom: scrolled + span };
}

/**
 * The rows of a long list that its view shows, so that only those are drawn however many are
 * held; the list scrolls in a box of its own or with the page and any box around it. Each
 * drawn row's height is learnt, and a row never drawn counts as the average of those that
 * were (or `rowHeight`). The row holding the focus stays drawn while scrolled away, so the
 * keyboard never loses its place.
 */
export function useRowWindow<R>(
  rows: readonly R[],
  keyOf: (row: R, index: number) => string,
  { rowHeight, onEndReached, complete = true, wholeUpTo = 0 }: RowWindowOptions,
): RowWindowView {
  const keys = useMemo(() => rows.map(keyOf), [rows, keyOf]);
  const heights = useRef(new Map<string, number>());
  const measured = useRef({ sum: 0, count: 0 });
  const [learnt, setLearnt] = useState(0);
  const [view, setView] = useState<ViewSpan>(() => ({ top: 0, bottom: window.innerHeight }));
  const [pinned, setPinned] = useState<string | null>(null);
  const list = useRef<HTMLElement | null>(null);
  const box = useRef<HTMLElement | null>(null);
  const boxes = useRef<HTMLElement[]>([]);
  const detach = useRef<() => void>(() => {});
  const keysNow = useRef(keys);
  keysNow.current = keys;

  const offsets = useMemo(() => {
    const { sum, count } = measured.current;
    return rowOffsets(keys, heights.current, count ? sum / count : rowHeight);
    // `learnt` moves on whenever a height is learnt.
  }, [keys, rowHeight, learnt]);
  const pin = pinned === null ? -1 : keys.indexOf(pinned);
  const { first, last, parts } = useMemo(
    () => rowWindow({ offsets, view, pinned: pin, wholeUpTo }),
    [offsets, view, pin, wholeUpTo],
  );
  // Only a change of the rows drawn draws again; a scroll within them costs nothing.
  const range = useRef({ first, last, offsets, wholeUpTo, rowHeight });
  range.current = { first, last, offsets, wholeUpTo, rowHeight };

  const follow = useCallback(() => {
    const node = list.current;
    if (!node) return;
    const now = range.current;
    const next = visibleExtent(node, boxes.current, box.current, now.rowHeight);
    const drawn = rowWindow({ offsets: now.offsets, view: next, wholeUpTo: now.wholeUpTo });
    if (drawn.first !== now.first || drawn.last !== now.last) setView(next);
  }, []);

  const attach = useCallback(() => {
    detach.current();
    detach.current = () => {};
    const node = list.current;
    if (!node) return;
    boxes.current = clippingAncestors(node, box.current);
    const onFocusIn = (event: FocusEvent) => {
      const row = (event.target as HTMLElement).closest?.(`[${WINDOW_INDEX}]`);
      const index = Number(row?.getAttribute(WINDOW_INDEX));
      if (row && node.contains(row)) setPinned(keysNow.current[index] ?? null);
    };
    const onFocusOut = (event: FocusEvent) => {
      const to = event.relatedTarget as Node | null;
      if (!to || !node.contains(to)) setPinned(null);
    };
    // Scroll events do not bubble: one listener sees the page's and every box's, and only
    // those that move the list are looked at.
    const onScroll = (event: Event) => {
      const target = event.target;
      if (target === document || (target instanceof Node && target.contains(node))) follow();
    };
    document.addEventListener('scroll', onScroll, { capture: true, passive: true });
    window.addEventListener('resize', follow);
    const resized = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(follow);
    if (box.current) resized?.observe(box.current);
    node.addEventListener('focusin', onFocusIn);
    node.addEventListener('focusout', onFocusOut);
    detach.current = () => {
      document.removeEventListener('scroll', onScroll, { capture: true });
      window.removeEventListener('resize', follow);
      resized?.disconnect();
      node.removeEventListener('focusin', onFocusIn);
      node.removeEventListener('focusout', onFocusOut);
    };
    setView(visibleExtent(node, boxes.current, box.current, range.current.rowHeight));
  }, [follow]);

  // React hands each ref null as its element goes, which detaches the list's listeners.
  const listRef = useCallback(
    (node: HTMLElement | null) => {
      list.current = node;
      attach();
    },
    [attach],
  );
  const boxRef = useCallback(
    (node: HTMLElement | null) => {
      box.current = node;
      if (list.current) attach();
    },
    [attach],
  );
  const scrollingListRef = useCallback(
    (node: HTMLElement | null) => {
      box.current = node;
      listRef(node);
    },
    [listRef],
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

  const atEnd = keys.length > 0 && last >= keys.length;
  useEffect(() => {
    if (atEnd) onEndReached?.();
  }, [atEnd, keys.length, onEndReached]);

  const size = complete ? keys.length : -1;
  return {
    boxRef,
    listRef,
    scrollingListRef,
    parts,
    windowed: keys.length > wholeUpTo,
    rowCount: complete ? keys.length + 1 : -1,
    rowProps: (index) => ({ [WINDOW_INDEX]: index, 'aria-rowindex': index + 2 }),
    itemProps: (index) => ({
      [WINDOW_INDEX]: index,
      'aria-posinset': index + 1,
      'aria-setsize': size,
    }),
  };
}
