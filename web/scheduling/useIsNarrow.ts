import { useSyncExternalStore } from 'react';

/** Narrow screens get the calendar's card layout. */
export const NARROW_BELOW_PX = 1024;

function subscribe(onChange: () => void) {
  window.addEventListener('resize', onChange);
  return () => window.removeEventListener('resize', onChange);
}

export function useIsNarrow(): boolean {
  return useSyncExternalStore(subscribe, () => window.innerWidth < NARROW_BELOW_PX);
}
