import { useCallback, useEffect, useRef, useState, type UIEvent } from 'react';

/** Rows drawn above and below the visible ones, so fast scrolling shows no gap. */
const OVERSCAN = 4;
/** Drawn when the box has no height yet (first paint, tests without layout). */
const MIN_DRAWN = 24;

export interface VirtualWindow {
  /** Put on the scrolling box. */
  boxRef: React.RefObject<HTMLDivElement | null>;
  onScroll(event: UIEvent<HTMLElement>): void;
  start: number;
  end: number;
  /** Space kept for the rows not drawn above and below. */
  padTop: number;
  padBottom: number;
}

/**
 * The slice of a long list of fixed-height rows that a scrolling box shows, so that only
 * those rows are drawn however long the list is. `onEndReached` is told whenever the slice
 * reaches the list's last rows, so a list read a page at a time can ask for the next.
 */
export function useVirtualRows(
  count: number,
  rowHeight: number,
  onEndReached?: () => void,
): VirtualWindow {
  const boxRef = useRef<HTMLDivElement | null>(null);
  const [scrollTop, setScrollTop] = useState(0);
  const [height, setHeight] = useState(0);

  useEffect(() => {
    const box = boxRef.current;
    if (!box) return;
    const measure = () => setHeight(box.clientHeight);
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(box);
    return () => observer.disconnect();
  }, []);

  const onScroll = useCallback((event: UIEvent<HTMLElement>) => {
    setScrollTop(event.currentTarget.scrollTop);
  }, []);

  const first = Math.max(0, Math.floor(scrollTop / rowHeight) - OVERSCAN);
  const shown = (height > 0 ? Math.ceil(height / rowHeight) : MIN_DRAWN) + 2 * OVERSCAN;
  const start = Math.min(first, Math.max(0, count - shown));
  const end = Math.min(count, start + shown);
  const atEnd = count > 0 && end >= count - OVERSCAN;
  useEffect(() => {
    if (atEnd) onEndReached?.();
  }, [atEnd, count, onEndReached]);
  return {
    boxRef,
    onScroll,
    start,
    end,
    padTop: start * rowHeight,
    padBottom: (count - end) * rowHeight,
  };
}
