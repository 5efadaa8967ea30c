import { startTransition, StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { preloadClinicBranding } from '../foundation/branding/preloadClinicBranding';
import { InstallBanner } from '../foundation/install/InstallBanner';
import { registerServiceWorker } from '../foundation/install/registerServiceWorker';
import { PagesProvider } from '../foundation/shell/PagesContext';
import { chooseRoute, isPatientsRoute, RootRouter } from '../foundation/shell/RootRouter';
import { appPages } from './appPages';

/** Applies the clinic brand, then draws the client and registers its service worker. */
export async function startClient(root: HTMLElement): Promise<void> {
  await preloadClinicBranding();
  const reactRoot = createRoot(root);
  const offersInstall = !isPatientsRoute(chooseRoute(window.location.pathname));
  // As a transition the first drawing yields to the browser every few milliseconds instead of
  // holding the page in one long task, which slow phones feel as a frozen screen.
  startTransition(() =>
    reactRoot.render(
      <StrictMode>
        <PagesProvider pages={appPages}>
          <RootRouter />
        </PagesProvider>
        {offersInstall && <InstallBanner />}
      </StrictMode>,
    ),
  );
  registerServiceWorker();
}
