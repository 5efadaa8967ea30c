// The dashboard's master-password lock once per browser session, the set-up offer for a
// clinic without one, and the set-up checklist that opens by itself once per browser.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import { createOwner, setMasterPassword, signIn } from './fixtures.mjs';

const MASTER = '482915';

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

const pathOf = (page) => new URL(page.url()).pathname;

test('the lock asks once per session; the checklist opens by itself once and leads to its section', async () => {
  const owner = await createOwner(server, { clinicName: 'Lotus Dental' });
  await setMasterPassword(server, owner, MASTER);
  const page = await signIn(server, browser, owner.email);

  const lock = page.getByRole('form', { name: 'Enter master password' });
  await lock.waitFor();
  await lock.getByLabel('Master password').fill('111111');
  await lock.getByRole('button', { name: 'Unlock' }).click();
  await lock.getByText('Incorrect password.').waitFor();
  await lock.getByLabel('Master password').fill(MASTER);
  await lock.getByRole('button', { name: 'Unlock' }).click();
  await lock.waitFor({ state: 'detached' });

  const checklist = page.getByRole('dialog', { name: 'Clinic setup' });
  await checklist.getByText('1 of 9 done · 8 left').waitFor();
  await checklist.getByRole('button', { name: /Verify a recovery contact/ }).click();
  await page.waitForURL(`${server.url}/admin/security/activity`);
  await checklist.waitFor({ state: 'detached' });

  // Back on the dashboard in the same session: neither the lock nor the checklist again.
  await page.goto(`${server.url}/home`);
  await page.getByRole('button', { name: /^Appointments \d/ }).waitFor();
  await page.getByText(/Here's how your clinic is doing/).waitFor();
  assert.equal(await lock.count(), 0);
  assert.equal(await checklist.count(), 0);
  const stores = await page.evaluate(() => ({
    verified: sessionStorage.getItem('master_password_verified'),
    opened: localStorage.getItem('veltrano_setup_autoopened_v1'),
  }));
  assert.deepEqual(stores, { verified: '1', opened: '1' });
  await page.close();
});

test('a clinic without a master password is offered the set-up on every visit and never locked', async () => {
  const owner = await createOwner(server, { clinicName: 'Orchid Dental' });
  const page = await signIn(server, browser, owner.email);
  const offer = page.getByRole('dialog', { name: 'Let us get your clinic ready' });
  await offer.waitFor();
  await offer.getByRole('button', { name: 'Skip' }).click();
  await offer.waitFor({ state: 'detached' });

  await page.reload();
  await offer.waitFor();
  assert.equal(await page.getByRole('form', { name: 'Enter master password' }).count(), 0);
  assert.equal(pathOf(page), '/home');
  await page.close();
});
