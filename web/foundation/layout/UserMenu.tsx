import { BadgeCheck, HelpCircle, LogOut, Settings, UserRound } from 'lucide-react';
import { useCallback, useRef, useState } from 'react';
import { backendClient } from '../backend/backendClient';
import { useToast } from '../ui/ToastProvider';
import { Avatar } from './Avatar';
import { ClockToggle, type AutoClock } from './ClockToggle';
import { usePressOutside } from './usePressOutside';

export interface UserMenuProps {
  name: string;
  role: string | null;
  initial: string;
  photoUrl: string | null;
  /** Narrow sidebar: only the photo or the initial. */
  compact: boolean;
  onSettings?(): void;
  onProfileSettings?(): void;
  onSupport?(): void;
  autoClock?: AutoClock;
}

const ITEM =
  'flex w-full items-center gap-2 rounded-lg px-3 py-2 text-left text-sm text-ink hover:bg-gray-50 dark:text-white dark:hover:bg-slate-800';

/** The sidebar's account block and its menu. */
export function UserMenu({
  name,
  role,
  initial,
  photoUrl,
  compact,
  onSettings,
  onProfileSettings,
  onSupport,
  autoClock,
}: UserMenuProps) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const close = useCallback(() => setOpen(false), []);
  usePressOutside(box, open, close);
  const signOut = useSignOut();

  const item = (handler: () => void) => () => {
    setOpen(false);
    handler();
  };

  return (
    <div ref={box} className="relative">
      {open && (
        <div
          role="group"
          aria-label="Account"
          className="absolute bottom-full left-0 z-40 mb-2 w-64 rounded-xl border border-gray-200 bg-white p-2 shadow-xl dark:border-slate-700 dark:bg-slate-900"
        >
          <div className="flex items-center gap-3 border-b border-gray-100 px-2 pt-1 pb-3 dark:border-slate-700">
            <Avatar photoUrl={photoUrl} initial={initial} size="h-11 w-11" />
            <div className="min-w-0">
              <p className="flex items-center gap-1 truncate text-sm font-semibold text-ink dark:text-white">
                {name}
                <BadgeCheck aria-hidden="true" className="h-4 w-4 shrink-0 text-brand-600" />
              </p>
              {role && (
                <span className="mt-0.5 inline-block rounded-full bg-brand-50 px-2 py-0.5 text-[11px] font-medium text-brand-800">
                  {role}
                </span>
              )}
            </div>
          </div>
          <div className="pt-1">
            {autoClock?.staffId && <ClockToggle autoClock={autoClock} />}
            {onProfileSettings && (
              <button type="button" className={ITEM} onClick={item(onProfileSettings)}>
                <UserRound aria-hidden="true" className="h-4 w-4" /> Profile settings
              </button>
            )}
            {onSettings && (
              <button type="button" className={ITEM} onClick={item(onSettings)}>
                <Settings aria-hidden="true" className="h-4 w-4" /> Control Center
              </button>
            )}
            {onSupport && (
              <button type="button" className={ITEM} onClick={item(onSupport)}>
                <HelpCircle aria-hidden="true" className="h-4 w-4" /> Support Center
              </button>
            )}
            <button
              type="button"

              className={`${ITEM} text-red-600 dark:text-red-400`}
              onClick={item(signOut)}
            >
              <LogOut aria-hidden="true" className="h-4 w-4" /> Sign Out
            </button>
          </div>
        </div>
      )}
      <button
        type="button"
        aria-label={compact ? 'Account menu' : undefined}
        aria-expanded={open}
        onClick={() => setOpen((value) => !value)}
        className="flex w-full items-center gap-2 rounded-xl p-2 text-left hover:bg-gray-100 dark:hover:bg-slate-800"
      >
        <Avatar photoUrl={photoUrl} initial={initial} />
        {!compact && (
          <span className="min-w-0 flex-1">
            <span className="block truncate text-sm font-semibold text-ink dark:text-white">
              {name}
            </span>
            {role && <span className="block truncate text-xs text-ink-muted">{role}</span>}
            {/* Named by what it shows, then by what it opens. */}
            <span className="sr-only">Account menu</span>
          </span>
        )}
      </button>
    </div>
  );
}

/** Signs out through the backend; a failure is reported, the local sign-out still happens. */
export function useSignOut(): () => void {
  const { showToast } = useToast();
  return useCallback(() => {
    void backendClient.auth.signOut().then(({ error }) => {
      if (error) showToast(`Signed out on this device; the server said: ${error.message}`, 'error');
    });
  }, [showToast]);
}
