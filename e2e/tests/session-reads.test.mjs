// Signing in and opening the dashboard: every part of the page takes what it needs of the
// session from one read, so no request to the backend is made twice.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import { recordBackendRequests, repeatedRequests } from '../support/backendRequests.mjs';
import { createOwner, setMasterPassword, submitSignIn } from './fixtures.mjs';

let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

test('signing in to the dashboard reads nothing twice', async () => {
  const owner = await createOwner(server);
  await setMasterPassword(server, owner, '246810');
  const page = await browser.newPage();
  const requests = recordBackendRequests(page);
  await submitSignIn(server, page, { email: owner.email });
  await page.waitForURL(`${server.url}/home`);
  await page.getByRole('navigation', { name: 'Main' }).waitFor();
  // The dashboard stays locked until the clinic's master password is given.
  await page.getByRole('form', { name: 'Enter master password' }).waitFor();
  await page.waitForLoadState('networkidle');

  const sent = requests.list();
  const paths = sent.map((entry) => new URL(entry.url).pathname);
  // The session's reads went out, each once, and the sign-in page read none of them.
  for (const read of ['/rest/v1/rpc/clinic_role', '/rest/v1/clinic_members', '/rest/v1/staff']) {
    assert.ok(paths.includes(read), `${read} was read`);
  }
  assert.deepEqual(repeatedRequests(sent), []);
  await page.close();
});
