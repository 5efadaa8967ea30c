import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { preloadClinicBranding } from '../foundation/branding/preloadClinicBranding';
import { PagesProvider } from '../foundation/shell/PagesContext';
import { RootRouter } from '../foundation/shell/RootRouter';
import { appPages } from './appPages';

/** Applies the clinic brand, then draws the client. */
export async function startClient(root: HTMLElement): Promise<void> {
  await preloadClinicBranding();
  createRoot(root).render(
    <StrictMode>
      <PagesProvider pages={appPages}>
        <RootRouter />
      </PagesProvider>
    </StrictMode>,
  );
}
