// An ended session is told to the screen that is open, over the page: a password changed on
// another device reaches an owner sitting on Finance, a suspension reaches a member's open
// calendar; the page keeps its figures and carries on after signing in again.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { clinicSuite } from '../support/suite.mjs';
import {
  api,
  createPatient,
  createReceptionist,
  PASSWORD,
  seedIssuedInvoices,
  signIn,
  submitSignIn,
  suspendStaff,
} from './fixtures.mjs';

const ENDED = 'This session has ended. Sign in again.';
// The server ends the session at once; the screen should hear of it within a few seconds.
const TOLD_WITHIN_MS = 8_000;

const suite = clinicSuite({
  setUp: async ({ server, owner }) => {
    const patientId = await createPatient(server, owner, 'Meera Iyer', '9876501234');
    await seedIssuedInvoices(server, owner, [
      {
        clinic_id: owner.clinicId,
        patient_id: patientId,
        invoice_number: 'INV-2026-0401',
        total_amount: 1000,
        paid: 400,
      },
    ]);
  },
});

/** The region's text once its reads have all arrived: the same over two looks 400 ms apart. */
async function settledText(region) {
  let text = await region.innerText();
  for (;;) {
    await new Promise((resolve) => setTimeout(resolve, 400));
    const again = await region.innerText();
    if (again === text) return text;
    text = again;
  }
}

// The owner's password as it stands; the first test changes it.
let ownerPassword = PASSWORD;

const prompt = (page) => page.getByRole('alertdialog', { name: 'Sign in again' });

/** A session of the account's own, as another device holds it. */
async function otherDevice(email, password = PASSWORD) {
  const session = await api(suite.server, 'POST', '/auth/v1/token?grant_type=password', {
    body: { email, password },
  });
  return session.access_token;
}

test("a password changed on another device is told to the owner's open Finance, which keeps its figures", async () => {
  const { server, browser, owner } = suite;
  const page = await signIn(server, browser, owner.email);
  await page.goto(`${server.url}/finance`);
  await page.getByRole('tab', { name: 'All payments' }).click();
  const figures = page.getByRole('main');
  await figures.getByText('INV-2026-0401').waitFor();
  await figures.getByText('₹400').first().waitFor();
  const before = await settledText(figures);

  const token = await otherDevice(owner.email);
  const changed = 'a-new-password-77';
  await api(server, 'PUT', '/auth/v1/user', { token, body: { password: changed } });
  ownerPassword = changed;
  const started = Date.now();

  await prompt(page).waitFor({ timeout: TOLD_WITHIN_MS });
  const toldAfterMs = Date.now() - started;
  assert.match(await prompt(page).innerText(), new RegExp(ENDED.replace('.', '\\.')));
  // The page under the prompt is as it was: its figures, and no ₹0 drawn for a refused read.
  assert.equal(await figures.innerText(), before);
  assert.ok(!/COLLECTED\s*₹0\b/i.test(before));

  await prompt(page).getByLabel('Password').fill(changed);
  await prompt(page).getByRole('button', { name: 'Sign in' }).click();
  await prompt(page).waitFor({ state: 'detached' });
  assert.equal(new URL(page.url()).pathname, '/finance');
  await figures.getByText('INV-2026-0401').waitFor();
  assert.equal(await figures.innerText(), before);
  console.log(`the open Finance page was told after ${toldAfterMs} ms`);
  await page.close();
});

test("a suspension is told to the member's open calendar, which stays drawn", async () => {
  const { server, browser } = suite;
  const owner = { ...suite.owner, token: await otherDevice(suite.owner.email, ownerPassword) };
  const desk = await createReceptionist(server, owner, { name: 'Ravi Desk' });
  const page = await signIn(server, browser, desk.email);
  await page.goto(`${server.url}/appointment`);
  const main = page.getByRole('main');
  // The team's counts arrive after the list; the page is drawn once they are shown.
  await main.getByRole('checkbox', { name: 'Unassigned 0' }).waitFor();
  await main.getByRole('button', { name: 'New', exact: true }).waitFor();
  const before = await settledText(main);

  await suspendStaff(server, owner, desk.email);

  await prompt(page).waitFor({ timeout: TOLD_WITHIN_MS });
  assert.equal(await main.innerText(), before);
  await page.close();
});

test('a reload over an ended session shows the sign-in page, never a page without rights', async () => {
  const { server, browser } = suite;
  const page = await browser.newPage();
  // The stored session of a page closed before it could hear of the end.
  await page.route('**/realtime/**', (route) => route.abort());
  await submitSignIn(server, page, { email: suite.owner.email, password: ownerPassword });
  await page.waitForURL(`${server.url}/home`);
  const token = await otherDevice(suite.owner.email, ownerPassword);
  await api(server, 'POST', '/auth/v1/logout', { token, body: {} });
  await page.goto(`${server.url}/finance`);
  await page.getByRole('button', { name: 'Login' }).waitFor();
  assert.equal(await page.getByText('This page is not open to you').count(), 0);
  await page.close();
});
