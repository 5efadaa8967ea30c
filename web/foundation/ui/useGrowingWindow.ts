import { useCallback, useEffect, useRef, useState } from 'react';

const STEP = 40;

/**
 * How many rows of a long list to render: the first forty (two screenfuls), and forty
 * more each time the end of what is shown scrolls into view, so a cash book of tens of
 * thousands of rows renders at once. Starts over when `list` changes (a new search, a new period).
 */
export function useGrowingWindow(list: unknown) {
  const [state, setState] = useState({ list, count: STEP });
  const count = state.list === list ? state.count : STEP;
  if (state.list !== list) setState({ list, count: STEP });
  const observer = useRef<IntersectionObserver | null>(null);

  const sentinel = useCallback(
    (node: HTMLElement | null) => {
      observer.current?.disconnect();
      observer.current = null;
      if (!node || typeof IntersectionObserver === 'undefined') return;
      observer.current = new IntersectionObserver(
        (entries) => {
          if (entries.some((entry) => entry.isIntersecting)) {
            setState((current) => ({ list: current.list, count: current.count + STEP }));
          }
        },
        { rootMargin: '400px' },
      );
      observer.current.observe(node);
    },
    // A fresh callback after each growth observes again, so an end still in view grows on.
    [count],
  );

  useEffect(() => () => observer.current?.disconnect(), []);

  return { count, sentinel };
}
