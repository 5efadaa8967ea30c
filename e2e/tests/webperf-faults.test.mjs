// Roads that used to end wrong: a new clinic's promised hours and treatments, a reused reset
// link, the master-password lock after one person signs out and another signs in, and a
// typeface asked of a service that a clinic's network may not reach.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import { axeViolations, describeViolations } from '../support/webperf.mjs';
import {
  api,
  createOwner,
  createReceptionist,
  mailMatching,
  PASSWORD,
  setMasterPassword,
  submitSignIn,
} from './fixtures.mjs';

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

async function assertAccessible(page, where) {
  assert.equal(describeViolations(await axeViolations(page)), '', where);
}

test('a clinic made at onboarding is closed on Sundays and has twelve priced treatments', async () => {
  const email = `owner-${randomUUID().slice(0, 8)}@clinic.test`;
  const page = await browser.newPage();
  await page.goto(`${server.url}/signup`);
  await page.getByRole('heading', { name: 'Create your account' }).waitFor();
  await assertAccessible(page, 'sign-up');
  await page.getByLabel('First Name').fill('Asha');
  await page.getByLabel('Last Name').fill('Rao');
  await page.getByLabel('Email address').fill(email);
  await page.getByLabel('Password').fill(PASSWORD);
  await page.getByRole('button', { name: 'Create account' }).click();
  await page.getByRole('heading', { name: "Let's set up your clinic" }).waitFor();
  await assertAccessible(page, 'onboarding: clinic');
  await page.getByLabel('Clinic name').fill('Sunday Smiles');
  await page.getByLabel('WhatsApp number').fill('9811122233');
  await page.getByLabel('Clinic address').fill('12, MG Road, Bengaluru');
  await page.getByRole('button', { name: 'Continue' }).click();
  await page.getByRole('heading', { name: 'How do you practise?' }).waitFor();
  await assertAccessible(page, 'onboarding: practice');
  await page.getByRole('button', { name: 'Create my clinic' }).click();
  await page.getByRole('heading', { name: 'Confirm it is really you' }).waitFor();
  await assertAccessible(page, 'onboarding: code');
  const [, code] = await mailMatching(server, email, /Your Veltrano code is (\d{6})/);
  await page.getByLabel('ENTER THE CODE').fill(code);
  await page.getByRole('button', { name: 'Verify and finish' }).click();
  await page.waitForURL(`${server.url}/home`);

  const { access_token: token } = await api(server, 'POST', '/auth/v1/token?grant_type=password', {
    body: { email, password: PASSWORD },
  });
  const [clinic] = await api(server, 'GET', '/rest/v1/clinics?select=id,slug', { token });
  const [settings] = await api(
    server,
    'GET',
    `/rest/v1/clinic_settings?select=operating_hours&clinic_id=eq.${clinic.id}`,
    { token },
  );
  const hours = settings.operating_hours;
  assert.equal(hours.Sunday.closed, true);
  for (const day of ['Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday']) {
    assert.deepEqual(
      [hours[day].open, hours[day].close, hours[day].closed],
      ['08:00', '20:00', false],
    );
  }
  const treatments = await api(
    server,
    'GET',
    `/rest/v1/procedures?select=name,price&clinic_id=eq.${clinic.id}`,
    { token },
  );
  assert.equal(treatments.length, 12);
  assert.ok(
    treatments.every((t) => t.name && Number(t.price) > 0),
    'each treatment is priced',
  );
  await page.close();

  // A patient on the booking link finds Sunday closed and Monday open from 8 AM.
  const patient = await browser.newPage();
  await patient.goto(`${server.url}/book/${clinic.slug}`);
  await patient.getByRole('button', { name: 'Select a date' }).click();
  await patient.getByRole('button', { name: 'Next month' }).click();
  const next = new Date();
  next.setDate(1);
  next.setMonth(next.getMonth() + 1);
  const sunday = new Date(next);
  sunday.setDate(1 + ((7 - sunday.getDay()) % 7));
  const key = (d) =>
    d.toLocaleDateString('en-IN', { day: 'numeric', month: 'long', year: 'numeric' });
  await patient.getByRole('button', { name: key(sunday), exact: true }).click();
  await patient.getByText('Clinic is closed on this day.').waitFor();
  const monday = new Date(sunday);
  monday.setDate(sunday.getDate() + 1);
  await patient.getByRole('button', { name: /, / }).click();
  await patient.getByRole('button', { name: 'Next month' }).click();
  await patient.getByRole('button', { name: key(monday), exact: true }).click();
  await patient.getByRole('button', { name: '08:00', exact: true }).waitFor();
  await patient.close();
});

test('a used reset link lands on the login page, which says so and offers a new link', async () => {
  const owner = await createOwner(server);
  await api(server, 'POST', '/auth/v1/recover', {
    body: { email: owner.email, redirect_to: `${server.url}/login` },
  });
  const [link] = await mailMatching(server, owner.email, /https?:\/\/\S+\/auth\/v1\/verify\?\S+/);
  const first = await browser.newPage();
  await first.goto(link);
  await first.getByRole('heading', { name: 'Choose a new password' }).waitFor();
  await first.close();

  const again = await browser.newPage();
  const answer = await again.goto(link);
  assert.equal(new URL(again.url()).pathname, '/login');
  assert.match(answer.headers()['content-type'] ?? '', /text\/html/);
  await again
    .getByRole('alert')
    .getByText('This password reset link has expired or was already used.', { exact: false })
    .waitFor();
  await again.getByRole('button', { name: 'Send Reset Link' }).waitFor();
  assert.equal(new URL(again.url()).hash, '', 'the refusal is taken out of the address');
  await again.close();
});

test('after one person signs out, the next to sign in on that tab meets the lock', async () => {
  const owner = await createOwner(server);
  await setMasterPassword(server, owner, '482913');
  const desk = await createReceptionist(server, owner);
  const page = await browser.newPage();
  // The set-up checklist opens by itself once per browser; this road is about the lock.
  await page.addInitScript(() => localStorage.setItem('veltrano_setup_autoopened_v1', '1'));
  await submitSignIn(server, page, { email: owner.email });
  await page.waitForURL(`${server.url}/home`);
  const lock = page.getByRole('form', { name: 'Enter master password' });
  await lock.waitFor();
  // Behind the lock the figures are not drawn.
  assert.equal(await page.getByText('Total Patients').count(), 0);
  await lock.getByLabel('Master password').fill('482913');
  await lock.getByRole('button', { name: 'Unlock' }).click();
  await lock.waitFor({ state: 'detached' });
  await page.getByText('Total Patients').waitFor();

  await page.getByRole('button', { name: 'Account menu' }).click();
  await page.getByRole('button', { name: 'Sign out' }).click();
  await page.getByRole('heading', { name: 'Welcome to Veltrano' }).waitFor();
  await submitSignIn(server, page, { email: desk.email });
  await page.waitForURL(`${server.url}/home`);
  await lock.waitFor();
  assert.equal(await page.getByText('Total Patients').count(), 0);
  await page.close();
});

test('the login page asks nothing of other sites and draws in its own Inter', async () => {
  const page = await browser.newPage();
  const elsewhere = [];
  page.on('request', (request) => {
    if (new URL(request.url()).origin !== server.url) elsewhere.push(request.url());
  });
  await page.goto(`${server.url}/login`);
  await page.getByRole('button', { name: 'Login' }).waitFor();
  await page.evaluate(() => document.fonts.ready);
  const inter = await page.evaluate(() =>
    [...document.fonts].some((face) => face.family.includes('Inter') && face.status === 'loaded'),
  );
  await page.close();
  assert.deepEqual(elsewhere, []);
  assert.equal(inter, true);
});
