import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { preloadClinicBranding } from '../foundation/branding/preloadClinicBranding';
import { InstallBanner } from '../foundation/install/InstallBanner';
import { registerServiceWorker } from '../foundation/install/registerServiceWorker';
import { PagesProvider } from '../foundation/shell/PagesContext';
import { RootRouter } from '../foundation/shell/RootRouter';
import { appPages } from './appPages';

/** Applies the clinic brand, then draws the client and registers its service worker. */
export async function startClient(root: HTMLElement): Promise<void> {
  await preloadClinicBranding();
  createRoot(root).render(
    <StrictMode>
      <PagesProvider pages={appPages}>
        <RootRouter />
      </PagesProvider>
      <InstallBanner />
    </StrictMode>,
  );
  registerServiceWorker();
}
