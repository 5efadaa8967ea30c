// Signing in and opening the dashboard: every part of the page takes what it needs of the
// session from one read, so no request to the backend is made twice.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import { recordBackendRequests, repeatedRequests } from '../support/backendRequests.mjs';
import { createOwner, eventually, setMasterPassword, submitSignIn } from './fixtures.mjs';

let server;
let browser;
// One clinic with its master password for every case: the code it takes is sent once a minute.
let owner;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  owner = await createOwner(server);
  await setMasterPassword(server, owner, '246810');
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

test('signing in to the dashboard reads nothing twice', async () => {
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

// What the session's one read asks for; everything else the dashboard's opening reads.
const SESSION_READS = [
  /^\/auth\/v1\/user$/,
  /^\/rest\/v1\/rpc\/clinic_role$/,
  /^\/rest\/v1\/clinic_members\?/,
  /^\/rest\/v1\/staff\?select=id%2Cname%2Cphoto_url%2Cstaff_permissions/,
  /^\/rest\/v1\/clinic_settings\?select=\*&limit=1$/,
];
const BACKEND = /^\/(rest|auth|functions|storage)\/v1\//;
const pathOf = (url) => {
  const { pathname, search } = new URL(url);
  return `${pathname}${search}`;
};

test('opening the dashboard again, no read waits for another but the session', async () => {
  const page = await browser.newPage();
  await submitSignIn(server, page, { email: owner.email });
  const lock = page.getByRole('form', { name: 'Enter master password' });
  await lock.locator('input').fill('246810');
  await lock.getByRole('button', { name: 'Unlock' }).click();
  await lock.waitFor({ state: 'detached' });
  await page.waitForLoadState('networkidle');

  // The session's reads are answered; every other read is held until all those the
  // opening needs have gone out. One that waited for another's answer would never go.
  const held = [];
  await page.route(
    (url) => BACKEND.test(url.pathname),
    (route) => {
      const path = pathOf(route.request().url());
      if (SESSION_READS.some((read) => read.test(path))) return route.continue();
      held.push(route);
    },
  );
  const requests = recordBackendRequests(page);
  await page.goto(`${server.url}/home`);
  const needed = [
    /^\/rest\/v1\/rpc\/dashboard_cards$/,
    // Today's schedule and the pending bookings.
    /^\/rest\/v1\/appointments\?select=id%2Cpatient_id%2Cdate%2Ctime%2Cnotes/,
    /^\/rest\/v1\/appointments\?select=id%2Cpatient_id%2Cdate%2Ctime%2Cstatus%2Csource/,
    // The greeting's name, the clock and the branches with their names.
    /^\/rest\/v1\/staff\?select=name&/,
    /^\/rest\/v1\/attendance\?/,
    /^\/rest\/v1\/clinics\?/,
  ];
  const heldPaths = () => held.map((route) => pathOf(route.request().url()));
  await eventually(
    () => needed.every((read) => heldPaths().some((path) => read.test(path))),
    "the opening's reads side by side",
  );
  const heldCount = held.length;
  await page.unroute((url) => BACKEND.test(url.pathname));
  await Promise.all(held.map((route) => route.continue()));

  await page.getByRole('heading', { name: /Good (morning|afternoon|evening)/ }).waitFor();
  await page.getByRole('button', { name: /^Total Patients\s*\d+$/ }).waitFor();
  await page.waitForLoadState('networkidle');
  const sent = requests.list();
  // Nothing went out once the held reads were answered: the opening is the session's wave
  // and the one after it.
  const session = sent.filter((entry) =>
    SESSION_READS.some((read) => read.test(pathOf(entry.url))),
  );
  assert.equal(
    sent.length,
    session.length + heldCount,
    JSON.stringify(sent.map((e) => pathOf(e.url))),
  );
  assert.deepEqual(repeatedRequests(sent), []);
  await page.close();
});
