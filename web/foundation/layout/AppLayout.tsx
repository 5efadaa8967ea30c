import { Moon, Sun } from 'lucide-react';
import { useCallback, useState, type ReactNode } from 'react';
import { useAutoClock } from '../attendance/useAutoClock';
import { useAuth } from '../auth/AuthProvider';
import { useCurrentClinic } from '../clinic/useCurrentClinic';
import { usePermissions } from '../permissions/usePermissions';
import type { PageKey } from '../shell/appPaths';
import { useToast } from '../ui/ToastProvider';
import { AppointmentDetailsSheet } from './AppointmentDetailsSheet';
import { LogoSplash } from './LogoSplash';
import { MobileBar } from './MobileBar';
import { avatarInitial, roleMenuLabel, shownName } from './navigation';
import { acceptBooking, type PendingBooking } from './pendingBookings';
import { PendingBell } from './PendingBell';
import { ShellReadsFailed } from './ShellReadsFailed';
import { PRODUCT_ICON, Sidebar } from './Sidebar';
import { SupportPopover } from './SupportPopover';
import { useClinicIdentity } from './useClinicIdentity';
import { usePendingBookings } from './usePendingBookings';
import { useStaffIdentity } from './useStaffIdentity';
import { useTheme } from './useTheme';

export interface AppLayoutProps {
  /** The key of the page on show. */
  current: PageKey;
  onNavigate(page: PageKey): void;
  children: ReactNode;
}

/**
 * The frame around every signed-in page: navigation by the user's rights, the clinic and
 * branch, the pending-booking bell, support, the theme and the account menu.
 */
export function AppLayout({ current, onNavigate, children }: AppLayoutProps) {
  const { user, role } = useAuth();
  const { can, loading: rightsLoading } = usePermissions();
  const { clinicId } = useCurrentClinic();
  const { showToast } = useToast();
  const userId = user?.id ?? null;
  const clinic = useClinicIdentity();
  const staff = useStaffIdentity(userId, role);
  const pending = usePendingBookings(userId, role, clinicId);
  const { theme, toggleTheme } = useTheme();
  const autoClock = useAutoClock();
  const [selected, setSelected] = useState<PendingBooking | null>(null);
  const [accepting, setAccepting] = useState(false);

  const canRead = useCallback(
    (module: string) => !rightsLoading && can(module, 'read'),
    [can, rightsLoading],
  );
  const userName = shownName(staff.displayName, user?.email);
  const initial = avatarInitial(staff.displayName, user?.email);
  const roleLabel = roleMenuLabel(role);

  const accept = async () => {
    if (!selected || accepting) return;
    setAccepting(true);
    const outcome = await acceptBooking(selected, {
      clinicId,
      name: clinic.name,
      phone: clinic.phone,
      address: clinic.address,
      locationLink: clinic.locationLink,
    });
    setAccepting(false);
    if (outcome.kind === 'failed') {
      showToast(`Could not accept the appointment: ${outcome.message}`, 'error');
    } else if (outcome.notification === 'sent') {
      showToast('Appointment confirmed — notification sent to patient.');
    } else if (outcome.notification === 'not-sent') {
      showToast('Appointment confirmed — the WhatsApp confirmation could not be sent.', 'error');
    }
    pending.retry();
    setSelected(null);
  };

  return (
    <div className="flex min-h-screen bg-gray-50 text-ink dark:bg-slate-950 dark:text-slate-100">
      <LogoSplash />
      <Sidebar
        current={current}
        onNavigate={onNavigate}
        canRead={canRead}
        logoUrl={clinic.logoUrl}
        clinicName={clinic.name}
        userName={userName}
        roleLabel={roleLabel}
        initial={initial}
        photoUrl={staff.photoUrl}
        autoClock={autoClock}
      />
      <div className="flex min-w-0 flex-1 flex-col">
        <header className="sticky top-0 z-20 flex items-center gap-3 border-b border-gray-200 bg-white/90 px-4 py-2 backdrop-blur lg:px-6 dark:border-slate-800 dark:bg-slate-900/90">
          <div className="flex min-w-0 flex-1 items-center gap-2 lg:hidden">
            <img
              src={clinic.logoUrl || PRODUCT_ICON}
              alt=""
              className="h-8 w-8 shrink-0 rounded object-contain"
            />
            {clinic.name ? (
              <span className="truncate text-sm font-semibold">{clinic.name}</span>
            ) : (
              <span className="h-4 w-24 animate-pulse rounded bg-gray-200" />
            )}
          </div>
          <div className="ml-auto flex items-center gap-1">
            <button
              type="button"
              title={theme === 'dark' ? 'Switch to light theme' : 'Switch to dark theme'}
              aria-label={theme === 'dark' ? 'Switch to light theme' : 'Switch to dark theme'}
              onClick={toggleTheme}
              className="hidden rounded-full p-2 text-ink-muted hover:bg-gray-100 lg:block dark:hover:bg-slate-800"
            >
              {theme === 'dark' ? (
                <Sun aria-hidden="true" className="h-5 w-5" />
              ) : (
                <Moon aria-hidden="true" className="h-5 w-5" />
              )}
            </button>
            <SupportPopover />
            <PendingBell pending={pending} onOpenBooking={setSelected} />
          </div>
        </header>
        <main className="min-w-0 flex-1 p-4 pb-24 lg:p-6">
          <ShellReadsFailed
            reads={[
              {
                what: 'the pending bookings',
                message: pending.status === 'failed' ? pending.message : null,
                retry: pending.retry,
              },
              { what: "today's clock-in", message: autoClock.failed, retry: autoClock.retry },
            ]}
          />
          {children}
        </main>
      </div>
      <MobileBar
        current={current}
        onNavigate={onNavigate}
        canRead={canRead}
        userName={userName}
        roleLabel={roleLabel}
        initial={initial}
        photoUrl={staff.photoUrl}
        autoClock={autoClock}
        theme={theme}
        onToggleTheme={toggleTheme}
      />
      {selected && (
        <AppointmentDetailsSheet
          key={selected.id}
          booking={selected}
          accepting={accepting}
          onAccept={() => void accept()}
          onClose={() => setSelected(null)}
        />
      )}
    </div>
  );
}
