// Sign-in, the signed-in shell's addresses and history, sign-out and the reset link,
// in Chromium against a real veltrano-server.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { readdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { ANON_KEY, startServer } from '../harness/server.mjs';

const PASSWORD = 'correct-horse-42';
const BRAND_PRIMARY = '#7a1f3d';

let server;
let browser;
let account;

async function api(method, route, { token, body, prefer } = {}) {
  const headers = { apikey: ANON_KEY, 'Content-Type': 'application/json' };
  if (token) headers.Authorization = `Bearer ${token}`;
  if (prefer) headers.Prefer = prefer;
  const res = await fetch(server.url + route, {
    method,
    headers,
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  assert.ok(res.ok, `${method} ${route} answered ${res.status}: ${text}`);
  return text ? JSON.parse(text) : null;
}

/** A user who owns a clinic with its own brand colour, made through the backend. */
async function createOwner() {
  const email = `owner-${randomUUID().slice(0, 8)}@clinic.test`;
  const { user, session } = await api('POST', '/auth/v1/signup', {
    body: { email, password: PASSWORD, data: { first_name: 'Asha', last_name: 'Rao' } },
  });
  const token = session.access_token;
  const clinicId = randomUUID();
  await api('POST', '/rest/v1/clinics', { token, body: { id: clinicId, name: 'Smile Dental' } });
  await api('POST', '/rest/v1/clinic_members', {
    token,
    body: { clinic_id: clinicId, user_id: user.id, role: 'admin' },
  });
  await api('POST', '/rest/v1/staff', {
    token,
    body: { clinic_id: clinicId, user_id: user.id, name: 'Asha Rao', role: 'admin', email },
  });
  await api('POST', '/rest/v1/clinic_settings', {
    token,
    body: { clinic_id: clinicId, clinic_name: 'Smile Dental', primary_color: BRAND_PRIMARY },
  });
  return { email, userId: user.id };
}

async function signIn(page, { email, password = PASSWORD, remember = false }) {
  await page.goto(`${server.url}/login`);
  await page.getByLabel('Email').fill(email);
  await page.getByLabel('Password').fill(password);
  if (remember) await page.getByLabel('Remember me').check();
  await page.getByRole('button', { name: 'Login' }).click();
}

// The dashboard greets the user by name; its heading is the greeting.
const DASHBOARD = /^Good (morning|afternoon|evening)/;

// A clinic without a master password is offered to set one up on every dashboard visit.
async function skipSetupOffer(page) {
  const offer = page.getByRole('dialog', { name: 'Let us get your clinic ready' });
  await offer.waitFor();
  await offer.getByRole('button', { name: 'Skip' }).click();
  await offer.waitFor({ state: 'detached' });
}

async function signedInPage(options = {}) {
  const page = await browser.newPage();
  await signIn(page, { email: account.email, ...options });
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
  account = await createOwner();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

test('a wrong password shows the sign-in error', async () => {
  const page = await browser.newPage();
  await signIn(page, { email: account.email, password: 'not-the-password' });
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
    ['/marketing', '/marketing/reviews', 'Google Reviews'],
    ['/admin', '/admin', 'Control Center'],
    ['/admin/Staff', '/admin/staff', 'Control Center'],
    ['/profile', '/profile', 'My Profile'],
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

async function resetLinkFor(email) {
  const folder = path.join(server.dataDir, 'mail');
  for (let attempt = 0; attempt < 50; attempt += 1) {
    const names = (await readdir(folder).catch(() => [])).sort().reverse();
    for (const name of names) {
      const text = await readFile(path.join(folder, name), 'utf8');
      if (!text.includes(email)) continue;
      const link = /https?:\/\/\S+\/auth\/v1\/verify\?\S+/.exec(text);
      if (link) return link[0];
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`no reset mail for ${email} in ${folder}`);
}

test('the reset link from the mail drop signs the user in', async () => {
  const owner = await createOwner();
  const page = await browser.newPage();
  await page.goto(`${server.url}/login`);
  await page.getByRole('button', { name: 'Forgot your password?' }).click();
  await page.getByLabel('Email').fill(owner.email);
  await page.getByRole('button', { name: 'Send Reset Link' }).click();
  await page.getByRole('heading', { name: 'Check your email' }).waitFor();

  await page.goto(await resetLinkFor(owner.email));
  await page.getByRole('heading', { name: 'Choose a new password' }).waitFor();
  assert.equal(pathOf(page), '/login');
  assert.equal(new URL(page.url()).hash, '', 'the tokens are taken out of the address');

  const newPassword = 'a-brand-new-secret-7';
  await page.getByLabel('New password', { exact: true }).fill(newPassword);
  await page.getByLabel('Confirm new password').fill(newPassword);
  await page.getByRole('button', { name: 'Update Password' }).click();
  await page.waitForURL(`${server.url}/home`);
  await page.getByRole('heading', { level: 1, name: DASHBOARD }).waitFor();

  const check = await fetch(`${server.url}/auth/v1/token?grant_type=password`, {
    method: 'POST',
    headers: { apikey: ANON_KEY, 'Content-Type': 'application/json' },
    body: JSON.stringify({ email: owner.email, password: newPassword }),
  });
  assert.equal(check.status, 200, 'the new password signs in');
  await page.close();
});
