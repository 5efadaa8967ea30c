// The checklist opens by itself at most once per browser, whichever screen gets there first.
export const SETUP_AUTOOPEN_KEY = 'veltrano_setup_autoopened_v1';

export function markSetupAutoOpened(): void {
  window.localStorage.setItem(SETUP_AUTOOPEN_KEY, '1');
}

/** Whether this browser's one automatic opening is still unused. */
export function setupAutoOpenUnused(): boolean {
  return window.localStorage.getItem(SETUP_AUTOOPEN_KEY) === null;
}

/**
 * Uses up this browser's one automatic opening. True when the caller should open the
 * checklist now: the opening was still unused and steps remain.
 */
export function claimSetupAutoOpen(percent: number): boolean {
  if (!setupAutoOpenUnused()) return false;
  markSetupAutoOpened();
  return percent < 100;
}
