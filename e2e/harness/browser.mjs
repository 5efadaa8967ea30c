// Debian's Chromium, headless, driven through playwright-core. Every caller gets a fresh browser
// context (its own cookies, storage, cache and service workers, shared with no other caller);
// the Chromium under it is the one the test runner started for the whole run when it names one
// in VELTRANO_E2E_BROWSER, so a test file does not pay for starting a browser of its own.
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

/** The variable naming the run's shared Chromium (its playwright websocket address). */
export const SHARED_BROWSER_VARIABLE = 'VELTRANO_E2E_BROWSER';

// The browser's install offer never reaches the pages, so no test depends on whether this
// Chromium thinks the client installable (a fresh profile may offer it, a used one not).
const WITHOUT_INSTALL_OFFER = `
  window.addEventListener('beforeinstallprompt', (event) => event.stopImmediatePropagation(), true);
`;

// The logo splash plays for a few seconds on a tab's first signed-in page; tests see it only
// where they ask for it (`splash: true`), so no other test waits for it.
const SPLASH_SEEN = `
  try {
    sessionStorage.setItem('splash_shown', '1');
  } catch {
    // A page of no site (about:blank, a data: address) has no storage, and no splash either.
  }
`;

const SWITCHES = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-dev-shm-usage',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--disable-quic',
];

/**
 * The launch options of a Chromium with a home of its own under `folder` (so the user's folders
 * play no part) and `args`, Chromium's further switches.
 */
export async function chromiumOptions(folder, args = []) {
  const home = path.join(folder, 'home');
  await mkdir(home, { recursive: true });
  return {
    executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
    headless: true,
    env: {
      ...process.env,
      HOME: home,
      XDG_CACHE_HOME: path.join(home, 'cache'),
      XDG_CONFIG_HOME: path.join(home, 'config'),
      XDG_DATA_HOME: path.join(home, 'data'),
    },
    args: [...SWITCHES, ...args],
  };
}

/** A Chromium of the caller's own, on a fresh folder that `done()` removes. */
async function ownBrowser(args, persistent, contextOptions) {
  const folder = await mkdtemp(path.join(tmpdir(), 'veltrano-chromium-'));
  try {
    const options = await chromiumOptions(folder, args);
    if (persistent) {
      const context = await chromium.launchPersistentContext(path.join(folder, 'profile'), {
        ...options,
        ...contextOptions,
      });
      return { context, done: () => rm(folder, { recursive: true, force: true }) };
    }
    const browser = await chromium.launch(options);
    const done = async () => {
      await browser.close();
      await rm(folder, { recursive: true, force: true });
    };
    return {
      context: await browser.newContext(contextOptions).catch(async (e) => {
        await done();
        throw e;
      }),
      done,
    };
  } catch (e) {
    await rm(folder, { recursive: true, force: true });
    throw e;
  }
}

/** A fresh context of the run's shared Chromium; `done()` drops the connection to it. */
async function sharedBrowser(endpoint, contextOptions) {
  const browser = await chromium.connect(endpoint);
  try {
    return { context: await browser.newContext(contextOptions), done: () => browser.close() };
  } catch (e) {
    await browser.close();
    throw e;
  }
}

/**
 * A fresh browser context; `close()` closes it and lets go of its browser.
 * `timezoneId` sets the browser's zone (e.g. "America/New_York"), else the machine's; `args` are
 * Chromium's further switches, and `persistent` a profile on disk (Chromium offers to install
 * a web app only to such a profile): both need a Chromium of the caller's own. `splash` shows
 * the logo splash as a user's first visit does.
 * @returns {Promise<{context: import('playwright-core').BrowserContext, newPage: () => Promise<import('playwright-core').Page>, close: () => Promise<void>}>}
 */
export async function launchBrowser({
  timezoneId,
  args = [],
  persistent = false,
  splash = false,
} = {}) {
  const contextOptions = timezoneId ? { timezoneId } : {};
  const shared = process.env[SHARED_BROWSER_VARIABLE];
  const { context, done } =
    shared && !persistent && args.length === 0
      ? await sharedBrowser(shared, contextOptions)
      : await ownBrowser(args, persistent, contextOptions);
  try {
    await context.addInitScript(WITHOUT_INSTALL_OFFER);
    if (!splash) await context.addInitScript(SPLASH_SEEN);
  } catch (e) {
    await done();
    throw e;
  }
  return {
    context,
    newPage: () => context.newPage(),
    close: async () => {
      await context.close();
      await done();
    },
  };
}

/** A finished download's text, read through playwright (the browser may be on another host). */
export async function downloadedText(download) {
  const chunks = [];
  for await (const chunk of await download.createReadStream()) chunks.push(chunk);
  return Buffer.concat(chunks).toString('utf8');
}
