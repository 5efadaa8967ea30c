import { HelpCircle, LogOut, Moon, Settings, Sun, UserRound } from 'lucide-react';
import { useState } from 'react';
import type { PageKey } from '../shell/appPaths';
import { CloseButton } from '../ui/CloseButton';
import { Avatar } from './Avatar';
import { ClockToggle, type AutoClock } from './ClockToggle';
import { NAV_ICONS } from './navIcons';
import { BOTTOM_ITEMS, CONTROL_CENTER } from './navigation';
import type { Theme } from './useTheme';
import { useSignOut } from './UserMenu';

export interface MobileBarProps {
  current: PageKey;
  onNavigate(page: PageKey): void;
  canRead(module: string): boolean;
  userName: string;
  roleLabel: string | null;
  initial: string;
  photoUrl: string | null;
  theme: Theme;
  onToggleTheme(): void;
  autoClock?: AutoClock;
}

const SHEET_ITEM =
  'flex w-full items-center gap-3 rounded-lg px-3 py-2.5 text-left text-sm font-medium text-ink hover:bg-gray-50 dark:text-white dark:hover:bg-slate-800';

/** The small-screen bottom bar and its "More" sheet. */
export function MobileBar(props: MobileBarProps) {
  const { current, onNavigate, canRead } = props;
  const [sheetOpen, setSheetOpen] = useState(false);

  const go = (page: PageKey) => {
    setSheetOpen(false);
    onNavigate(page);
  };
  const signOut = useSignOut();

  return (
    <>
      <nav
        aria-label="Bottom"
        className="fixed inset-x-0 bottom-0 z-30 flex border-t border-gray-200 bg-white lg:hidden dark:border-slate-800 dark:bg-slate-900"
      >
        {BOTTOM_ITEMS.filter((item) => canRead(item.module)).map((item) => {
          const Icon = NAV_ICONS[item.key];
          const active = !sheetOpen && current === item.key;
          return (
            <button
              key={item.key}
              type="button"
              aria-current={active ? 'page' : undefined}
              onClick={() => go(item.key)}
              className={`flex flex-1 flex-col items-center gap-0.5 py-2 text-[11px] font-medium ${active ? 'text-brand-800 dark:text-white' : 'text-ink-muted'}`}
            >
              <Icon aria-hidden="true" className="h-5 w-5" />
              {item.label}
            </button>
          );
        })}
        <button
          type="button"
          aria-expanded={sheetOpen}
          onClick={() => setSheetOpen(true)}
          className={`flex flex-1 flex-col items-center gap-0.5 py-2 text-[11px] font-medium ${sheetOpen ? 'text-brand-800 dark:text-white' : 'text-ink-muted'}`}
        >
          <Avatar photoUrl={props.photoUrl} initial={props.initial} size="h-5 w-5" />
          Profile
        </button>
      </nav>
      {sheetOpen && (
        <div className="fixed inset-0 z-40 flex items-end lg:hidden">
          <div
            data-testid="more-backdrop"
            className="absolute inset-0 bg-black/40"
            onMouseDown={() => setSheetOpen(false)}
          />
          <div
            role="dialog"
            aria-modal="true"
            aria-label="More"
            className="relative w-full rounded-t-2xl bg-white p-4 pb-8 shadow-2xl dark:bg-slate-900"
          >
            <div className="mb-3 flex items-center justify-between">
              <h2 className="text-base font-semibold text-ink dark:text-white">More</h2>
              <CloseButton
                onClick={() => setSheetOpen(false)}
                className="rounded-lg p-1 text-gray-400 hover:bg-gray-100"
              />
            </div>
            <div className="mb-3 flex items-center gap-3 rounded-xl bg-gray-50 p-3 dark:bg-slate-800">
              <Avatar photoUrl={props.photoUrl} initial={props.initial} size="h-11 w-11" />
              <div className="min-w-0">
                <p className="truncate text-sm font-semibold text-ink dark:text-white">
                  {props.userName}
                </p>
                {props.roleLabel && <p className="text-xs text-ink-muted">{props.roleLabel}</p>}
              </div>
            </div>
            {props.autoClock?.staffId && <ClockToggle autoClock={props.autoClock} />}
            <button type="button" className={SHEET_ITEM} onClick={() => go('profile')}>
              <UserRound aria-hidden="true" className="h-5 w-5" /> Profile settings
            </button>
            {canRead(CONTROL_CENTER.module) && (
              <button type="button" className={SHEET_ITEM} onClick={() => go('settings')}>
                <Settings aria-hidden="true" className="h-5 w-5" /> Control Center
              </button>
            )}
            <button type="button" className={SHEET_ITEM} onClick={() => go('support')}>
              <HelpCircle aria-hidden="true" className="h-5 w-5" /> Support Center
            </button>
            <button type="button" className={SHEET_ITEM} onClick={props.onToggleTheme}>
              {props.theme === 'dark' ? (
                <Sun aria-hidden="true" className="h-5 w-5" />
              ) : (
                <Moon aria-hidden="true" className="h-5 w-5" />
              )}
              {props.theme === 'dark' ? 'Switch to light theme' : 'Switch to dark theme'}
            </button>
            <button
              type="button"
              className={`${SHEET_ITEM} text-red-600 dark:text-red-400`}
              onClick={() => {
                setSheetOpen(false);
                signOut();
              }}
            >
              <LogOut aria-hidden="true" className="h-5 w-5" /> Sign out
            </button>
          </div>
        </div>
      )}
    </>
  );
}
