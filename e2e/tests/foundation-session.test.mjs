// Sign-in, the signed-in shell's addresses and history, sign-out and the reset link,
// in Chromium against a real veltrano-server.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import {
  createOwner,
  mailedResetLink,
  passwordSignInStatus,
  skipSetupChecklist,
  skipSetupOffer,
  submitSignIn,
} from './fixtures.mjs';

const BRAND_PRIMARY = '#7a1f3d';

let server;
let browser;
let account;

/** A user who owns a clinic with its own brand colour. */
const createBrandedOwner = () =>
  createOwner(server, { settings: { primary_color: BRAND_PRIMARY } });

// The dashboard greets the user by name; its heading is the greeting.
const DASHBOARD = /^Good (morning|afternoon|evening)/;

async function signedInPage(options = {}) {
  const page = await browser.newPage();
  await submitSignIn(server, page, { email: account.email, ...options });
  await page.waitForURL(`${server.url}/home`);
  await page.getByRole('navigation', { name: 'Main' }).waitFor();
  await skipSetupOffer(page);
  return page;
}

const primaryShade = (page) =>
  page.evaluate(() =>
    getComputedStyle(document.documentElement).getPropertyValue('--color-primary-900').trim(),
  );

const pathOf = (page) => new URL(page.url()).pathname;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  account = await createBrandedOwner();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

test('a wrong password shows the sign-in error', async () => {
  const page = await browser.newPage();
  await submitSignIn(server, page, { email: account.email, password: 'not-the-password' });
  await page.getByText('Invalid email or password.').waitFor();
  assert.equal(pathOf(page), '/login');
  await page.close();
});

test('signing in lands on /home inside the shell, with the clinic brand', async () => {
  const page = await signedInPage();
  await page.getByRole('heading', { level: 1, name: DASHBOARD }).waitFor();
  assert.equal(await primaryShade(page), BRAND_PRIMARY);
  await page.close();
});

test('without "Remember me" the session stays out of local storage', async () => {
  const page = await signedInPage({ remember: false });
  const stores = await page.evaluate(() => ({
    local: Object.keys(localStorage),
    session: Object.keys(sessionStorage),
    remember: localStorage.getItem('veltrano_remember_me'),
  }));
  assert.equal(stores.remember, '0');
  assert.ok(!stores.local.includes('veltrano-auth-session'), 'no session in local storage');
  assert.ok(stores.session.includes('veltrano-auth-session'), 'the session is in session storage');
  await page.close();
});

test('"Remember me" keeps the session in local storage', async () => {
  const page = await signedInPage({ remember: true });
  const kept = await page.evaluate(() => localStorage.getItem('veltrano-auth-session'));
  assert.ok(kept, 'the session is in local storage');
  await page.evaluate(() => localStorage.removeItem('veltrano-auth-session'));
  await page.close();
});

test('every page opens by its address, aliases are rewritten', async () => {
  const page = await signedInPage();
  await skipSetupChecklist(page);
  const cases = [
    ['/home', '/home', DASHBOARD],
    ['/appointment', '/appointment', 'Appointments'],
    ['/patients', '/patients', 'Patients'],
    ['/patients/abc/visits', '/patients/abc', 'Patients'],
    ['/finance', '/finance', 'Finance'],
    ['/expenses', '/finance', 'Finance'],
    ['/inventory', '/inventory', 'Inventory'],
    ['/lab', '/lab', 'Lab'],
    ['/reports', '/reports', 'Reports'],
    ['/paperwork', '/paperwork', 'Paperwork'],
    ['/marketing', '/marketing/reviews', 'Marketing'],
    ['/admin', '/admin', 'Clinic Details'],
    ['/admin/Staff', '/admin/staff', 'Team'],
    ['/profile', '/profile', 'Profile Settings'],
    ['/support', '/support', 'Support Center'],
    ['/', '/home', DASHBOARD],
    ['/no-such-page', '/home', DASHBOARD],
  ];
  for (const [address, shown, title] of cases) {
    await page.goto(server.url + address);
    await page.getByRole('heading', { level: 1, name: title, exact: true }).waitFor();
    assert.equal(pathOf(page), shown, `${address} is shown as ${shown}`);
  }
  await page.close();
});

test('back and forward move between pages', async () => {
  const page = await signedInPage();
  const nav = page.getByRole('navigation', { name: 'Main' });
  await nav.getByRole('button', { name: 'Lab' }).click();
  await page.getByRole('heading', { level: 1, name: 'Lab' }).waitFor();
  await nav.getByRole('button', { name: 'Reports' }).click();
  await page.getByRole('heading', { level: 1, name: 'Reports' }).waitFor();
  assert.equal(pathOf(page), '/reports');

  await page.goBack();
  await page.getByRole('heading', { level: 1, name: 'Lab' }).waitFor();
  assert.equal(pathOf(page), '/lab');
  await page.goBack();
  await page.getByRole('heading', { level: 1, name: DASHBOARD }).waitFor();
  assert.equal(pathOf(page), '/home');
  await page.goForward();
  await page.getByRole('heading', { level: 1, name: 'Lab' }).waitFor();
  assert.equal(pathOf(page), '/lab');
  await page.close();
});

test('signing out shows the login page in the default brand', async () => {
  const page = await signedInPage();
  await page.goto(`${server.url}/patients/p-42`);
  await page.getByRole('heading', { level: 1, name: 'Patients' }).waitFor();
  assert.equal(await primaryShade(page), BRAND_PRIMARY);
  await page.getByRole('button', { name: 'Account menu' }).click();
  await page.getByRole('button', { name: 'Sign out' }).click();
  await page.getByRole('heading', { name: 'Welcome to Veltrano' }).waitFor();
  assert.equal(pathOf(page), '/patients/p-42');
  assert.equal(await primaryShade(page), '#1c284a');
  const stored = await page.evaluate(
    () =>
      localStorage.getItem('veltrano-auth-session') ??
      sessionStorage.getItem('veltrano-auth-session'),
  );
  assert.equal(stored, null);
  await page.close();
});

test('the reset link from the mail drop signs the user in', async () => {
  const owner = await createBrandedOwner();
  const page = await browser.newPage();
  await page.goto(await mailedResetLink(server, page, owner.email));
  await page.getByRole('heading', { name: 'Choose a new password' }).waitFor();
  assert.equal(pathOf(page), '/login');
  assert.equal(new URL(page.url()).hash, '', 'the tokens are taken out of the address');

  const newPassword = 'a-brand-new-secret-7';
  await page.getByLabel('New password', { exact: true }).fill(newPassword);
  await page.getByLabel('Confirm new password').fill(newPassword);
  await page.getByRole('button', { name: 'Update Password' }).click();
  await page.waitForURL(`${server.url}/home`);
  await page.getByRole('heading', { level: 1, name: DASHBOARD }).waitFor();

  assert.equal(
    await passwordSignInStatus(server, owner.email, newPassword),
    200,
    'the new password signs in',
  );
  await page.close();
});
