import { ChevronLeft, ChevronRight, Megaphone } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import type { PageKey } from '../shell/appPaths';
import { BranchSwitcher } from './BranchSwitcher';
import type { AutoClock } from './ClockToggle';
import { NAV_ICONS } from './navIcons';
import { CONTROL_CENTER, MARKETING_CHILD, NAV_ITEMS } from './navigation';
import { SUPPORT_CONTACTS } from './links';
import { UserMenu } from './UserMenu';

export const PRODUCT_ICON = '/assets/images/veltrano-favicon-v2.png';

export interface SidebarProps {
  current: PageKey;
  onNavigate(page: PageKey): void;
  /** Whether the user may read the module; false for everything while rights load. */
  canRead(module: string): boolean;
  logoUrl: string;
  clinicName: string;
  userName: string;
  roleLabel: string | null;
  initial: string;
  photoUrl: string | null;
  autoClock?: AutoClock;
}

/** The large-screen navigation: collapsible, widened again while the pointer is over it. */
export function Sidebar(props: SidebarProps) {
  const { current, onNavigate, canRead } = props;
  const [collapsed, setCollapsed] = useState(false);
  const [hovered, setHovered] = useState(false);
  const [marketingOpen, setMarketingOpen] = useState(false);
  const aside = useRef<HTMLElement>(null);
  const expanded = !collapsed || hovered;

  // A pointer that leaves faster than the leave event fires still narrows the bar.
  useEffect(() => {
    if (!collapsed || !hovered) return;
    const onMove = (event: PointerEvent) => {
      const box = aside.current?.getBoundingClientRect();
      if (!box) return;
      const inside =
        event.clientX >= box.left &&
        event.clientX <= box.right &&
        event.clientY >= box.top &&
        event.clientY <= box.bottom;
      if (!inside) setHovered(false);
    };
    document.addEventListener('pointermove', onMove);
    return () => document.removeEventListener('pointermove', onMove);
  }, [collapsed, hovered]);

  const entry = (key: PageKey, label: string, onClick: () => void, active: boolean) => {
    const Icon = NAV_ICONS[key];
    return (
      <button
        key={key}
        type="button"
        title={expanded ? undefined : label}
        aria-label={expanded ? undefined : label}
        aria-current={active ? 'page' : undefined}
        onClick={onClick}
        className={`flex w-full items-center gap-3 rounded-lg px-3 py-2 text-left text-sm font-medium ${active ? 'bg-brand-900 text-white' : 'text-ink hover:bg-brand-50 dark:text-slate-200 dark:hover:bg-slate-800'}`}
      >
        <Icon aria-hidden="true" className="h-5 w-5 shrink-0" />
        {expanded && <span className="truncate">{label}</span>}
      </button>
    );
  };

  const marketingShown = marketingOpen || current === 'marketing';

  return (
    <aside
      aria-label="Sidebar"
      ref={aside}
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
      className={`relative hidden shrink-0 flex-col border-r border-gray-200 bg-white transition-[width] lg:flex dark:border-slate-800 dark:bg-slate-900 ${expanded ? 'w-64' : 'w-20'}`}
    >
      <button
        type="button"
        aria-label={collapsed ? 'Expand sidebar' : 'Collapse sidebar'}
        onClick={() => setCollapsed((value) => !value)}
        className="absolute top-6 -right-3 z-10 flex h-6 w-6 items-center justify-center rounded-full border border-gray-200 bg-white text-ink-muted shadow dark:border-slate-700 dark:bg-slate-800"
      >
        {collapsed ? (
          <ChevronRight aria-hidden="true" className="h-4 w-4" />
        ) : (
          <ChevronLeft aria-hidden="true" className="h-4 w-4" />
        )}
      </button>
      <div className="flex items-center gap-3 px-4 py-5">
        <img
          src={props.logoUrl || PRODUCT_ICON}
          alt={props.clinicName || 'Veltrano'}
          className="h-10 w-10 shrink-0 rounded-lg object-contain"
        />
        <div className="min-w-0 flex-1">
          <BranchSwitcher clinicName={props.clinicName} expanded={expanded} />
        </div>
      </div>
      <nav aria-label="Main" className="flex flex-1 flex-col gap-0.5 overflow-y-auto px-3">
        {NAV_ITEMS.filter((item) => canRead(item.module)).map((item) => {
          if (item.key !== 'marketing') {
            return entry(item.key, item.label, () => onNavigate(item.key), item.key === current);
          }
          return (
            <div key={item.key}>
              {entry(
                item.key,
                item.label,
                () => (expanded ? setMarketingOpen((value) => !value) : onNavigate('marketing')),
                current === 'marketing',
              )}
              {expanded && marketingShown && (
                <button
                  type="button"
                  aria-current={current === 'marketing' ? 'page' : undefined}
                  onClick={() => onNavigate('marketing')}
                  className={`mt-0.5 flex w-full items-center gap-2 rounded-lg py-1.5 pr-3 pl-11 text-left text-sm ${current === 'marketing' ? 'font-semibold text-brand-800 dark:text-white' : 'text-ink-muted hover:bg-brand-50 dark:hover:bg-slate-800'}`}
                >
                  <Megaphone aria-hidden="true" className="h-4 w-4" />
                  {MARKETING_CHILD.label}
                </button>
              )}
            </div>
          );
        })}
        {canRead(CONTROL_CENTER.module) && (
          <div className="mt-3 border-t border-gray-100 pt-3 dark:border-slate-800">
            {entry(
              CONTROL_CENTER.key,
              CONTROL_CENTER.label,
              () => onNavigate('settings'),
              current === 'settings',
            )}
          </div>
        )}
      </nav>
      <div className="border-t border-gray-100 p-3 dark:border-slate-800">
        <UserMenu
          name={props.userName}
          role={props.roleLabel}
          initial={props.initial}
          photoUrl={props.photoUrl}
          compact={!expanded}
          onProfileSettings={() => onNavigate('profile')}
          onSettings={canRead(CONTROL_CENTER.module) ? () => onNavigate('settings') : undefined}
          onSupport={() => onNavigate('support')}
          autoClock={props.autoClock}
        />
        <p className="mt-2 text-center text-xs text-ink-muted">
          {expanded && 'Powered by '}
          <a
            href={SUPPORT_CONTACTS.site}
            target="_blank"
            rel="noopener noreferrer"
            className="font-semibold text-brand-700 hover:underline"
          >
            Veltrano
          </a>
        </p>
      </div>
    </aside>
  );
}
