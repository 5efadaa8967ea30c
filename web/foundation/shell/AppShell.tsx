import { Suspense, useCallback, useEffect, useState, type ReactNode } from 'react';
import { useAuth } from '../auth/AuthProvider';
import { LoginPage } from '../auth/LoginPage';
import { SessionEndedPrompt } from '../auth/SessionEndedPrompt';
import { SuspendedNotice } from '../auth/SuspendedNotice';
import { resetBranding, setProductTitle } from '../branding/brandTheme';
import { AppLayout } from '../layout/AppLayout';
import { landingPage, NAV_ITEMS } from '../layout/navigation';
import { usePermissions } from '../permissions/usePermissions';
import { ErrorBoundary } from '../ui/ErrorBoundary';
import { SectionLoader } from '../ui/Spinner';
import {
  isPageKey,
  parseAppPath,
  pathForPage,
  pathForState,
  type PageKey,
  type SettingsSection,
} from './appPaths';
import type { AppointmentsNavigateOptions, Navigate } from './pageProps';
import { isClinicalRole, PAGE_MODULES } from './pageModules';
import { usePages, usePrefetchPages } from './PagesContext';

interface NavState {
  page: PageKey;
  section: SettingsSection | null;
  urlPatientId: string | null;
}

function stateFromAddress(): NavState {
  const parsed = parseAppPath(window.location.pathname);
  return {
    page: parsed.page,
    section: parsed.page === 'settings' ? parsed.section : null,
    urlPatientId: parsed.page === 'patients' ? parsed.patientId : null,
  };
}

function currentAddress(): string {
  return `${window.location.pathname}${window.location.search}`;
}

/** The signed-in application: one current page kept in step with the address bar. */
export function AppShell() {
  const { user, role, loading, sessionEnded, suspended } = useAuth();
  const { can, loading: permissionsLoading, failed: sessionFailed, retry } = usePermissions();
  const pages = usePages();
  const [nav, setNav] = useState<NavState>(stateFromAddress);
  const [quickCreatePage, setQuickCreatePage] = useState<PageKey | null>(null);
  const [startVisitPatientId, setStartVisitPatientId] = useState<string | null>(null);
  const [viewProfilePatientId, setViewProfilePatientId] = useState<string | null>(null);
  const [prefillPatientId, setPrefillPatientId] = useState<string | null>(null);
  const clinical = isClinicalRole(role);

  useEffect(() => {
    setProductTitle();
  }, []);

  useEffect(() => {
    if (loading || user) return;
    resetBranding();
    document.documentElement.classList.remove('dark');
  }, [loading, user]);

  // Rewrite aliases, trailing slashes and unknown paths to the page's own address.
  useEffect(() => {
    const path = pathForState(nav.page, nav.section, nav.urlPatientId);
    if (path !== null && path !== window.location.pathname) {
      window.history.replaceState(window.history.state, '', path);
    }
  }, [nav.page, nav.section, nav.urlPatientId]);

  useEffect(() => {
    const onHistoryStep = () => setNav(stateFromAddress());
    window.addEventListener('popstate', onHistoryStep);
    return () => window.removeEventListener('popstate', onHistoryStep);
  }, []);

  // A member without the dashboard's right lands on the first page they may read instead of a
  // refusal, on sign-in and wherever the dashboard is the page asked for.
  const mayReadDashboard = can('dashboard', 'read');
  useEffect(() => {
    if (!user || permissionsLoading || sessionFailed) return;
    if (mayReadDashboard || nav.page !== 'dashboard') return;
    const page = landingPage((module) => can(module, 'read'));
    if (page === null) return;
    setNav((current) => ({ ...current, page, section: null }));
    window.history.replaceState(window.history.state, '', pathForPage(page) ?? currentAddress());
  }, [user, permissionsLoading, sessionFailed, mayReadDashboard, nav.page, can]);

  // Once the page on show has what it needs, the pages the member may open next are fetched
  // in the background.
  const prefetch = usePrefetchPages();
  useEffect(() => {
    if (!user || permissionsLoading || sessionFailed) return;
    const readable = NAV_ITEMS.filter((item) => can(item.module, 'read'));
    prefetch(readable.map((item) => item.key));
  }, [user, permissionsLoading, sessionFailed, can, prefetch]);

  const navigate = useCallback<Navigate>((page, section) => {
    setNav((current) => ({
      page,
      section: page === 'settings' ? (section ?? current.section) : null,
      urlPatientId: page === 'patients' ? null : current.urlPatientId,
    }));
    window.history.pushState(null, '', pathForPage(page, section) ?? currentAddress());
  }, []);

  const viewProfile = useCallback(
    (patientId: string) => {
      if (clinical) {
        setViewProfilePatientId(patientId);
        navigate('patients');
        return;
      }
      setNav((current) => ({
        ...current,
        page: 'patients',
        section: null,
        urlPatientId: patientId,
      }));
      window.history.pushState(null, '', `/patients/${patientId}`);
    },
    [clinical, navigate],
  );

  const startVisit = useCallback(
    (patientId: string) => {
      setStartVisitPatientId(patientId);
      navigate('patients');
    },
    [navigate],
  );

  const quickCreate = useCallback(
    (page: PageKey) => {
      setQuickCreatePage(page);
      navigate(page);
    },
    [navigate],
  );

  const bookAppointment = useCallback(
    (patientId: string) => {
      setPrefillPatientId(patientId);
      navigate('appointments');
    },
    [navigate],
  );

  const changeProfile = useCallback((patientId: string | null) => {
    setNav((current) => ({ ...current, urlPatientId: patientId }));
    const path = patientId ? `/patients/${patientId}` : '/patients';
    if (window.location.pathname !== path) window.history.pushState(null, '', path);
  }, []);

  const navigateFromAppointments = useCallback(
    (page: PageKey, options?: AppointmentsNavigateOptions) => {
      if (page === 'patients' && options?.patientId) {
        if (options.action === 'startVisit') startVisit(options.patientId);
        else viewProfile(options.patientId);
        return;
      }
      navigate(page);
    },
    [navigate, startVisit, viewProfile],
  );

  const changeSection = useCallback(
    (section: SettingsSection) => navigate('settings', section),
    [navigate],
  );

  if (loading) return <SectionLoader size="window" />;
  if (!user) return <LoginPage />;
  // No page or right applies to an account whose access is suspended.
  if (suspended) return <SuspendedNotice email={user.email} />;

  const page: PageKey = isPageKey(nav.page) ? nav.page : 'dashboard';
  const clearQuickCreate = () => setQuickCreatePage(null);

  const renderPage = (): ReactNode => {
    switch (page) {
      case 'dashboard':
        return (
          <pages.DashboardPage
            onNavigate={navigate}
            onQuickCreate={quickCreate}
            onStartVisit={startVisit}
            onViewProfile={viewProfile}
          />
        );
      case 'appointments':
        return (
          <pages.AppointmentsPage
            openNewOnMount={quickCreatePage === 'appointments'}
            onOpenedNew={clearQuickCreate}
            prefillPatientId={prefillPatientId}
            onPrefilledPatient={() => setPrefillPatientId(null)}
            onNavigate={navigateFromAppointments}
          />
        );
      case 'patients':
        return clinical ? (
          <pages.MyPatientsPage
            startVisitPatientId={startVisitPatientId}
            onStartedVisit={() => setStartVisitPatientId(null)}
            viewProfilePatientId={viewProfilePatientId}
            onViewedProfile={() => setViewProfilePatientId(null)}
          />
        ) : (
          <pages.PatientsPage
            openNewOnMount={quickCreatePage === 'patients'}
            onOpenedNew={clearQuickCreate}
            startVisitPatientId={startVisitPatientId}
            onStartedVisit={() => setStartVisitPatientId(null)}
            urlPatientId={nav.urlPatientId}
            onProfileChange={changeProfile}
            onNavigate={navigate}
            onBookAppointment={bookAppointment}
          />
        );
      case 'doctors':
        return <pages.DoctorsPage />;
      case 'finance':
        return (
          <pages.FinancePage
            openNewInvoiceOnMount={quickCreatePage === 'finance'}
            onOpenedNewInvoice={clearQuickCreate}
          />
        );
      case 'inventory':
        return <pages.InventoryPage />;
      case 'lab':
        return <pages.LabPage />;
      case 'reports':
        return <pages.ReportsPage />;
      case 'paperwork':
        return <pages.PaperworkPage />;
      case 'marketing':
        return <pages.GoogleReviewsPage />;
      case 'settings':
        return <pages.ControlCenter initialSection={nav.section} onSectionChange={changeSection} />;
      case 'profile':
        return <pages.ProfilePage onNavigate={navigate} />;
      case 'support':
        return <pages.SupportCenterPage />;
    }
  };

  const module = PAGE_MODULES[page];
  let content: ReactNode;
  if (sessionFailed) {
    // Said once for the whole page: every part of it needs what could not be read.
    content = <SessionUnreadNotice onRetry={retry} />;
  } else if (module !== null && permissionsLoading) {
    content = <SectionLoader />;
  } else if (module !== null && !can(module, 'read')) {
    content = <AccessNotice />;
  } else {
    // Each page's code arrives on first use; the layout stays drawn meanwhile. A page that
    // fails to draw takes only itself down, and the next page chosen starts afresh.
    content = (
      <ErrorBoundary key={page} what="page">
        <Suspense fallback={<SectionLoader />}>{renderPage()}</Suspense>
      </ErrorBoundary>
    );
  }

  return (
    <>
      <AppLayout current={page} onNavigate={(target) => navigate(target)}>
        {content}
      </AppLayout>
      {sessionEnded && <SessionEndedPrompt userId={user.id} email={user.email} />}
    </>
  );
}

function SessionUnreadNotice({ onRetry }: { onRetry(): void }) {
  return (
    <div
      role="alert"
      className="mx-auto mt-16 max-w-md rounded-2xl border border-gray-200 bg-white p-8 text-center"
    >
      <h1 className="text-lg font-semibold text-ink">Could not load your access</h1>
      <p className="mt-2 text-sm text-ink-muted">
        Your account, clinic and rights could not be read from the server.
      </p>
      <button
        type="button"
        onClick={onRetry}
        className="mt-4 rounded-lg bg-brand-900 px-4 py-2 text-sm font-semibold text-white hover:bg-brand-800"
      >
        Try again
      </button>
    </div>
  );
}

function AccessNotice() {
  return (
    <div className="mx-auto mt-16 max-w-md rounded-2xl border border-gray-200 bg-white p-8 text-center">
      <h1 className="text-lg font-semibold text-ink">This page is not open to you</h1>
      <p className="mt-2 text-sm text-ink-muted">
        Your account has no access to this page. Ask the clinic owner to grant it in the Control
        Center.
      </p>
    </div>
  );
}
