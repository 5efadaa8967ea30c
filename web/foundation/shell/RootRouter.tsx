import { lazy, Suspense, useState, type ReactNode } from 'react';
import { AuthProvider } from '../auth/AuthProvider';
import { ConfirmProvider } from '../ui/ConfirmProvider';
import { ErrorBoundary } from '../ui/ErrorBoundary';
import { SectionLoader } from '../ui/Spinner';
import { ToastProvider } from '../ui/ToastProvider';
import { usePages } from './PagesContext';
import type { AppPages } from './pageProps';

// Each route fetches only the code it draws: the login and booking pages never load the shell.
const AppShell = lazy(async () => ({ default: (await import('./AppShell')).AppShell }));
const LoginPage = lazy(async () => ({ default: (await import('../auth/LoginPage')).LoginPage }));

function Loading({ children }: { children: ReactNode }) {
  return <Suspense fallback={<SectionLoader size="window" />}>{children}</Suspense>;
}

export type TopRoute =
  | { kind: 'booking'; slug: string }
  | { kind: 'consent'; token: string }
  | { kind: 'signup' }
  | { kind: 'login' }
  | { kind: 'app' };

function segmentAfter(path: string, prefix: string): string {
  return path.slice(prefix.length).split('/')[0];
}

/** Chooses the top-level route of an address path. */
export function chooseRoute(path: string): TopRoute {
  if (path.startsWith('/book/')) return { kind: 'booking', slug: segmentAfter(path, '/book/') };
  if (path.startsWith('/consent/')) {
    return { kind: 'consent', token: segmentAfter(path, '/consent/') };
  }
  if (path === '/signup') return { kind: 'signup' };
  if (path === '/login') return { kind: 'login' };
  return { kind: 'app' };
}

/** The pages a patient opens by link; they offer nothing of the staff app, its install neither. */
export function isPatientsRoute(route: TopRoute): boolean {
  return route.kind === 'booking' || route.kind === 'consent';
}

/** Decides once per page load; moving between these routes takes a full page load. */
export function RootRouter() {
  const [route] = useState(() => chooseRoute(window.location.pathname));
  // The last stop for a render that throws: the signed-in pages have their own inside the shell.
  return (
    <ErrorBoundary what="page">
      <Loading>{routeContent(route, usePages())}</Loading>
    </ErrorBoundary>
  );
}

// The pages outside the shell draw inside one main landmark, as the shell's pages do.
function routeContent(route: TopRoute, pages: AppPages) {
  switch (route.kind) {
    case 'booking':
      return (
        <ToastProvider>
          <main>
            <pages.PublicBookingPage slug={route.slug} />
          </main>
        </ToastProvider>
      );
    case 'consent':
      return (
        <ToastProvider>
          <main>
            <pages.ConsentSigningPage token={route.token} />
          </main>
        </ToastProvider>
      );
    case 'signup':
      return (
        <ToastProvider>
          <main>
            <pages.SignupPage />
          </main>
        </ToastProvider>
      );
    case 'login':
      return (
        <ToastProvider>
          <AuthProvider readsSession={false}>
            <LoginPage />
          </AuthProvider>
        </ToastProvider>
      );
    case 'app':
      return (
        <ToastProvider>
          <AuthProvider>
            <ConfirmProvider>
              <AppShell />
            </ConfirmProvider>
          </AuthProvider>
        </ToastProvider>
      );
  }
}
