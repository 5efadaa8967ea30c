// Debian's Chromium, headless, driven through playwright-core.
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

// The browser's install offer never reaches the pages, so no test depends on whether this
// Chromium thinks the client installable (a fresh profile may offer it, a used one not).
const WITHOUT_INSTALL_OFFER = `
  window.addEventListener('beforeinstallprompt', (event) => event.stopImmediatePropagation(), true);
`;

/**
 * A persistent context on a fresh user-data folder, with a home of its own inside it (so the
 * user's folders play no part); `close()` also removes the folder.
 * `timezoneId` sets the browser's zone (e.g. "America/New_York"), else the machine's; `args` are
 * Chromium's further switches.
 * @returns {Promise<{context: import('playwright-core').BrowserContext, newPage: () => Promise<import('playwright-core').Page>, close: () => Promise<void>}>}
 */
export async function launchBrowser({ timezoneId, args = [] } = {}) {
  const userDataDir = await mkdtemp(path.join(tmpdir(), 'veltrano-chromium-'));
  const home = path.join(userDataDir, 'home');
  await mkdir(home);
  const context = await chromium.launchPersistentContext(path.join(userDataDir, 'profile'), {
    executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
    headless: true,
    env: {
      ...process.env,
      HOME: home,
      XDG_CACHE_HOME: path.join(home, 'cache'),
      XDG_CONFIG_HOME: path.join(home, 'config'),
      XDG_DATA_HOME: path.join(home, 'data'),
    },
    ...(timezoneId ? { timezoneId } : {}),
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-dev-shm-usage',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--disable-quic',
      ...args,
    ],
  });
  await context.addInitScript(WITHOUT_INSTALL_OFFER);
  return {
    context,
    newPage: () => context.newPage(),
    close: async () => {
      await context.close();
      await rm(userDataDir, { recursive: true, force: true });
    },
  };
}
