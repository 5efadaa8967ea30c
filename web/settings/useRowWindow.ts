import { useCallback, useLayoutEffect, useRef, useState, type UIEvent } from 'react';
import { rowWindow, WINDOW_FROM_ROWS, type RowWindow } from './rowWindow';

const FALLBACK_VIEWPORT = 800;

/**
 * Renders only the rows in view of a long list of equally tall rows, so that a keystroke
 * that filters thousands of rows re-renders a screenful.
 */
export function useRowWindow(count: number, rowHeight: number) {
  const box = useRef<HTMLDivElement>(null);
  const [scrollTop, setScrollTop] = useState(0);
  const [viewport, setViewport] = useState(FALLBACK_VIEWPORT);
  const windowed = count > WINDOW_FROM_ROWS;

  useLayoutEffect(() => {
    if (windowed && box.current?.clientHeight) setViewport(box.current.clientHeight);
  }, [windowed]);

  const onScroll = useCallback((event: UIEvent<HTMLDivElement>) => {
    setScrollTop(event.currentTarget.scrollTop);
  }, []);

  const range: RowWindow = rowWindow(count, rowHeight, scrollTop, viewport);
  return { box, onScroll, windowed, ...range };
}
