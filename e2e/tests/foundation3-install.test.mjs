// The installed application: Chromium finds the manifest installable, and a client loaded
// once reopens from the service worker when the server is gone.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';

let server;
let browser;

before(async () => {
  server = await startServer();
  // Chromium judges a web app installable only on a profile kept on disk.
  browser = await launchBrowser({ persistent: true });
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

async function controlledPage() {
  const page = await browser.newPage();
  await page.goto(`${server.url}/login`);
  await page.evaluate(() => navigator.serviceWorker.ready);
  // The worker takes the page over once active; the next load goes through it.
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
  return page;
}

test('Chromium reports the manifest installable', async () => {
  const page = await controlledPage();
  const cdp = await page.context().newCDPSession(page);
  const manifest = await cdp.send('Page.getAppManifest');
  assert.deepEqual(manifest.errors, [], JSON.stringify(manifest.errors));
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, [], JSON.stringify(installabilityErrors));
  await page.close();
});

test('a loaded client reopens from the service worker without the server', async () => {
  const page = await controlledPage();
  await page.reload();
  await page.getByRole('heading', { name: 'Welcome to Veltrano' }).waitFor();
  const cached = await page.evaluate(async () => {
    const cache = await caches.open('veltrano-v2');
    return (await cache.keys()).map((request) => new URL(request.url).pathname);
  });
  assert.ok(cached.includes('/login'), `the page is cached: ${cached}`);
  assert.ok(
    cached.every((path) => !/^\/(rest|auth|storage|functions|realtime|otp)\//.test(path)),
    `no backend answer is cached: ${cached}`,
  );

  await server.stop();
  await page.reload();
  await page.getByRole('heading', { name: 'Welcome to Veltrano' }).waitFor();
  await page.close();
});
