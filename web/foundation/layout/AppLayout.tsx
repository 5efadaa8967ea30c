import { LogOut } from 'lucide-react';
import { useState, type ReactNode } from 'react';
import { backendClient } from '../backend/backendClient';
import type { PageKey } from '../shell/appPaths';
import { useToast } from '../ui/ToastProvider';

const NAVIGATION: { page: PageKey; label: string }[] = [
  { page: 'dashboard', label: 'Dashboard' },
  { page: 'appointments', label: 'Appointments' },
  { page: 'patients', label: 'Patients' },
  { page: 'doctors', label: 'Doctors' },
  { page: 'finance', label: 'Finance' },
  { page: 'inventory', label: 'Inventory' },
  { page: 'lab', label: 'Lab' },
  { page: 'reports', label: 'Reports' },
  { page: 'paperwork', label: 'Paperwork' },
  { page: 'marketing', label: 'Marketing' },
  { page: 'settings', label: 'Control Center' },
  { page: 'profile', label: 'Profile' },
  { page: 'support', label: 'Support' },
];

export interface AppLayoutProps {
  current: PageKey;
  onNavigate(page: PageKey): void;
  children: ReactNode;
}

/** The signed-in frame: navigation beside the current page, and signing out. */
export function AppLayout({ current, onNavigate, children }: AppLayoutProps) {
  const { showToast } = useToast();
  const [signingOut, setSigningOut] = useState(false);

  const signOut = async () => {
    setSigningOut(true);
    const { error } = await backendClient.auth.signOut();
    setSigningOut(false);
    if (error) showToast(`Signed out on this device; the server said: ${error.message}`, 'error');
  };

  return (
    <div className="flex min-h-screen bg-gray-50">
      <aside className="flex w-60 shrink-0 flex-col border-r border-gray-200 bg-white">
        <div className="px-5 py-5">
          <img src="/assets/images/veltrano-logo.png" alt="Veltrano" className="h-9 w-auto" />
        </div>
        <nav aria-label="Main" className="flex flex-1 flex-col gap-0.5 px-3">
          {NAVIGATION.map(({ page, label }) => (
            <button
              key={page}
              type="button"
              aria-current={page === current ? 'page' : undefined}
              onClick={() => onNavigate(page)}
              className={`rounded-lg px-3 py-2 text-left text-sm font-medium ${page === current ? 'bg-brand-900 text-white' : 'text-ink hover:bg-brand-50'}`}
            >
              {label}
            </button>
          ))}
        </nav>
        <div className="border-t border-gray-100 p-3">
          <button
            type="button"
            onClick={signOut}
            disabled={signingOut}
            className="flex w-full items-center gap-2 rounded-lg px-3 py-2 text-sm font-medium text-ink hover:bg-gray-100 disabled:opacity-60"
          >
            <LogOut aria-hidden="true" className="h-4 w-4" />
            Sign out
          </button>
        </div>
      </aside>
      <main className="min-w-0 flex-1 p-6">{children}</main>
    </div>
  );
}
