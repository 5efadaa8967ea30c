import { useSyncExternalStore } from 'react';

/** Below this width the list shows cards instead of the table. */
const WIDE_FROM_PX = 1024;

function subscribe(onChange: () => void) {
  window.addEventListener('resize', onChange);
  return () => window.removeEventListener('resize', onChange);
}

export function useNarrowScreen(): boolean {
  return useSyncExternalStore(subscribe, () => window.innerWidth < WIDE_FROM_PX);
}
