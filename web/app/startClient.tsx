import { startTransition, StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { currentSession } from '../foundation/auth/session';
import { InstallBanner } from '../foundation/install/InstallBanner';
import { registerServiceWorker } from '../foundation/install/registerServiceWorker';
import { PagesProvider } from '../foundation/shell/PagesContext';
import { chooseRoute, isPatientsRoute, RootRouter } from '../foundation/shell/RootRouter';
import { appPages, fetchPageCode, prefetchPages } from './appPages';

/**
 * Draws the client and registers its service worker. The session's one read (which brings
 * the clinic's brand) and the page's code are asked for first, side by side, so neither
 * waits for the other nor for the first drawing.
 */
export function startClient(root: HTMLElement): void {
  const route = chooseRoute(window.location.pathname);
  if (route.kind === 'app') void currentSession();
  fetchPageCode(window.location.pathname);
  const reactRoot = createRoot(root);
  const offersInstall = !isPatientsRoute(route);
  // As a transition the first drawing yields to the browser every few milliseconds instead of
  // holding the page in one long task, which slow phones feel as a frozen screen.
  startTransition(() =>
    reactRoot.render(
      <StrictMode>
        <PagesProvider pages={appPages} prefetch={prefetchPages}>
          <RootRouter />
        </PagesProvider>
        {offersInstall && <InstallBanner />}
      </StrictMode>,
    ),
  );
  registerServiceWorker();
}
