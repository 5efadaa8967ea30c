import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AuthContextValue } from '../auth/AuthProvider';
import { ToastProvider } from '../ui/ToastProvider';
import { AppShell } from './AppShell';
import type { AppPages } from './pageProps';
import { PagesProvider } from './PagesContext';

const auth = vi.hoisted(() => {
  const signedOut: AuthContextValue = {
    session: null,
    user: null,
    role: null,
    loading: false,
    suspended: false,
    sessionEnded: false,
  };
  return { signedOut, value: signedOut };
});
const rights = vi.hoisted(() => ({ readable: new Set<string>(), loading: false, failed: false }));
/** While set, the reports page throws as it draws. */
const breaks = vi.hoisted(() => ({ reports: false }));

vi.mock('../auth/AuthProvider', () => ({ useAuth: () => auth.value }));
vi.mock('../auth/LoginPage', () => ({ LoginPage: () => <h1>Login page</h1> }));
vi.mock('../permissions/usePermissions', () => ({
  usePermissions: () => ({
    permissions: {},
    loading: rights.loading,
    failed: rights.failed,
    retry: () => undefined,
    can: (module: string) => auth.value.role === 'admin' || rights.readable.has(module),
  }),
}));

function titled(title: string) {
  return function Page() {
    return <h1>{title}</h1>;
  };
}

const pages: AppPages = {
  DashboardPage: ({ onViewProfile, onQuickCreate }) => (
    <>
      <h1>Dashboard page</h1>
      <button onClick={() => onViewProfile('p9')}>view p9</button>
      <button onClick={() => onQuickCreate('patients')}>new patient</button>
    </>
  ),
  AppointmentsPage: titled('Appointments page'),
  PatientsPage: ({ urlPatientId, openNewOnMount }) => (
    <h1>
      Patients page {urlPatientId ?? 'list'} {openNewOnMount ? 'new' : ''}
    </h1>
  ),
  MyPatientsPage: titled('My patients page'),
  DoctorsPage: titled('Doctors page'),
  FinancePage: titled('Finance page'),
  InventoryPage: titled('Inventory page'),
  LabPage: titled('Lab page'),
  ReportsPage: () => {
    if (breaks.reports) {
      throw new TypeError('e.chief_complaints?.find is not a function');
    }
    return <h1>Reports page</h1>;
  },
  PaperworkPage: titled('Paperwork page'),
  GoogleReviewsPage: titled('Reviews page'),
  ControlCenter: ({ initialSection, onSectionChange }) => (
    <>
      <h1>Control Center {initialSection ?? 'default'}</h1>
      <button onClick={() => onSectionChange('staff')}>staff section</button>
    </>
  ),
  ProfilePage: titled('Profile page'),
  SupportCenterPage: titled('Support page'),
  PublicBookingPage: titled('Booking'),
  ConsentSigningPage: titled('Consent'),
  SignupPage: titled('Sign-up'),
};

function mountAt(path: string) {
  window.history.replaceState(null, '', path);
  return render(
    <ToastProvider>
      <PagesProvider pages={pages}>
        <AppShell />
      </PagesProvider>
    </ToastProvider>,
  );
}

function signedIn(role: string | null = 'admin', suspended = false) {
  auth.value = {
    session: null,
    user: { id: 'u1', email: 'a@b.c', user_metadata: {} },
    role,
    loading: false,
    suspended,
    sessionEnded: false,
  };
}

const heading = () => screen.getByRole('heading', { level: 1 }).textContent;

beforeEach(() => {
  // The shell's identity hooks read the backend; here no answer ever comes, so none of them
  // logs a failure after the file's environment has been torn down.
  vi.stubGlobal(
    'fetch',
    () =>
      new Promise<Response>(() => {
        /* never answered */
      }),
  );
  signedIn();
  rights.readable = new Set();
  rights.loading = false;
  rights.failed = false;
  breaks.reports = false;
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('AppShell addresses', () => {
  it.each([
    ['/', '/home', 'Dashboard page'],
    ['/expenses', '/finance', 'Finance page'],
    ['/marketing', '/marketing/reviews', 'Reviews page'],
    ['/doctors', '/home', 'Dashboard page'],
    ['/patients/', '/patients', 'Patients page list '],
    ['/patients/p1/extra', '/patients/p1', 'Patients page p1 '],
    ['/admin/STAFF', '/admin/staff', 'Control Center staff'],
    ['/admin/staff/', '/admin', 'Control Center default'],
    ['/signup/', '/home', 'Dashboard page'],
  ])('opens %s at %s', (path, address, shown) => {
    mountAt(path);
    expect(window.location.pathname).toBe(address);
    expect(heading()).toBe(shown);
  });

  it('pushes an entry per navigation and follows back and forward', async () => {
    const user = userEvent.setup({ delay: null });
    mountAt('/home');
    const start = window.history.length;
    await user.click(screen.getByRole('button', { name: 'Lab' }));
    expect(window.location.pathname).toBe('/lab');
    await user.click(screen.getByRole('button', { name: 'Lab' }));
    expect(window.history.length).toBe(start + 2);

    await user.click(screen.getByRole('button', { name: 'Doctors' }));
    expect(window.location.pathname).toBe('/lab');
    expect(heading()).toBe('Doctors page');

    await act(async () => {
      window.history.back();
      await new Promise((resolve) => window.addEventListener('popstate', resolve, { once: true }));
    });
    expect(heading()).toBe('Lab page');
  });

  it('pushes the section address when the Control Center reports a section', async () => {
    const user = userEvent.setup({ delay: null });
    mountAt('/admin');
    await user.click(screen.getByText('staff section'));
    expect(window.location.pathname).toBe('/admin/staff');
    expect(heading()).toBe('Control Center staff');
  });

  it('opens a patient profile from the dashboard for a non-clinical role', async () => {
    const user = userEvent.setup({ delay: null });
    mountAt('/home');
    await user.click(screen.getByText('view p9'));
    expect(window.location.pathname).toBe('/patients/p9');
    expect(heading()).toBe('Patients page p9 ');
  });

  it('hands a quick-create request to the patients page', async () => {
    const user = userEvent.setup({ delay: null });
    mountAt('/home');
    await user.click(screen.getByText('new patient'));
    expect(heading()).toBe('Patients page list new');
  });
});

describe('AppShell access', () => {
  it('gives clinical roles My Patients and keeps the id in the address', () => {
    signedIn('doctor');
    rights.readable = new Set(['patients']);
    mountAt('/patients/p1');
    expect(heading()).toBe('My patients page');
    expect(window.location.pathname).toBe('/patients/p1');
  });

  it.each([
    [false, 'This page is not open to you'],
    [true, 'Could not load your access'],
  ])('with rights read (failed: %s) shows "%s" instead of a page', (failed, shown) => {
    signedIn('receptionist');
    rights.failed = failed;
    mountAt('/finance');
    expect(heading()).toBe(shown);
    expect(window.location.pathname).toBe('/finance');
  });

  it.each([
    [['appointments', 'patients'], '/appointment', 'Appointments page'],
    [['lab'], '/lab', 'Lab page'],
    [[], '/home', 'This page is not open to you'],
  ])('lands a member reading only %j at %s', (readable, address, shown) => {
    signedIn('receptionist');
    rights.readable = new Set(readable);
    mountAt('/home');
    expect(window.location.pathname).toBe(address);
    expect(heading()).toBe(shown);
  });

  it('opens profile and support without any right', () => {
    signedIn('receptionist');
    mountAt('/support');
    expect(heading()).toBe('Support page');
  });

  it('draws the login page in place while nobody is signed in, in the default brand', () => {
    auth.value = auth.signedOut;
    document.documentElement.classList.add('dark');
    document.documentElement.style.setProperty('--color-primary-900', '#ff0000');
    mountAt('/patients/p1');
    expect(heading()).toBe('Login page');
    expect(window.location.pathname).toBe('/patients/p1');
    expect(document.documentElement.classList.contains('dark')).toBe(false);
    expect(document.documentElement.style.getPropertyValue('--color-primary-900')).toBe('#1c284a');
  });
});

describe('AppShell with a page that cannot be drawn', () => {
  it('shows that page as failed, keeps the navigation and the other pages, and draws it again', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    const user = userEvent.setup({ delay: null });
    breaks.reports = true;
    mountAt('/reports');
    expect(await screen.findByRole('alert')).toHaveTextContent('This page could not be shown.');
    expect(logged).toHaveBeenCalledWith(
      'This page could not be shown:',
      expect.objectContaining({ message: 'e.chief_complaints?.find is not a function' }),
      expect.any(String),
    );

    await user.click(screen.getByRole('button', { name: 'Lab' }));
    expect(heading()).toBe('Lab page');
    // Chosen again, the page starts afresh (and here fails once more).
    await user.click(screen.getByRole('button', { name: 'Reports' }));
    expect(screen.getByRole('alert')).toHaveTextContent('This page could not be shown.');
    breaks.reports = false;
    await user.click(screen.getByRole('button', { name: 'Try again' }));
    expect(heading()).toBe('Reports page');
    expect(screen.queryByRole('alert')).toBeNull();
  });
});

describe('AppShell for a suspended member', () => {
  it('says the access is suspended and offers to sign out, in place of every page', () => {
    signedIn(null, true);
    mountAt('/finance');
    expect(heading()).toBe('Your access to the clinic is suspended');
    expect(screen.getByRole('button', { name: 'Sign out' })).toBeInTheDocument();
    expect(screen.queryByText('This page is not open to you')).toBeNull();
    expect(screen.queryByRole('navigation')).toBeNull();
  });
});
