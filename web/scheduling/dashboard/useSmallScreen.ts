import { useEffect, useState } from 'react';

/** Below 1024 px the dashboard shows its reduced form, as the layout does. */
const SMALL_SCREEN = '(max-width: 1023.98px)';

function matches(): boolean {
  return typeof window.matchMedia === 'function' && window.matchMedia(SMALL_SCREEN).matches;
}

export function useSmallScreen(): boolean {
  const [small, setSmall] = useState(matches);
  useEffect(() => {
    if (typeof window.matchMedia !== 'function') return;
    const query = window.matchMedia(SMALL_SCREEN);
    const onChange = () => setSmall(query.matches);
    query.addEventListener('change', onChange);
    return () => query.removeEventListener('change', onChange);
  }, []);
  return small;
}
