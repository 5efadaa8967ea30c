// The owner builds the team: adds a receptionist, hands over the login, narrows and suspends access.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import { openAdmin, secondBrowser, staffRowOf, toastText } from '../support/staff.mjs';
import { createOwner, eventually, signIn, submitSignIn } from './fixtures.mjs';

let server;
let browser;
let owner;
let desk;
let deskPage;
let deskPassword;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  await browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], {
    origin: server.url,
  });
  owner = await createOwner(server);
});

after(async () => {
  await desk?.close();
  await browser?.close();
  await server?.stop();
});

async function sidebar(page) {
  const nav = page.getByRole('navigation', { name: 'Main' });
  await nav.getByRole('button', { name: 'Dashboard', exact: true }).waitFor();
  return (await nav.getByRole('button').allInnerTexts()).map((text) => text.trim());
}

test('an owner adds a receptionist who signs in with the handed-over login and reaches only their modules', async () => {
  const page = await signIn(server, browser, owner.email);
  await openAdmin(server, page, '/admin/staff');
  await page.getByRole('button', { name: 'Add Staff' }).click();
  const dialog = page.getByRole('dialog', { name: 'Add a staff member' });
  await dialog.getByLabel('Full name').fill('Ravi Kumar');
  await dialog.getByLabel('Email').fill('ravi@clinic.test');
  await dialog.getByRole('button', { name: 'Suggest one' }).click();
  const password = await dialog.getByLabel('Password', { exact: true }).inputValue();
  assert.match(password, /^[A-HJ-NP-Za-km-z2-9]{10}$/);
  await dialog.getByRole('button', { name: 'Next: what they can control' }).click();
  await dialog.getByText('As Receptionist, Ravi Kumar will be able to').waitFor();
  await dialog.getByRole('button', { name: 'Add Ravi Kumar' }).click();

  const card = page.getByRole('dialog', { name: 'Ravi Kumar is in' });
  await card.waitFor();
  assert.equal(
    await toastText(page, 'Ravi Kumar was added to your staff.'),
    'Ravi Kumar was added to your staff.',
  );
  await card.getByRole('button', { name: 'Copy' }).click();
  await card.getByRole('button', { name: 'Copied' }).waitFor();
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  assert.equal(copied, `Login: ravi@clinic.test\nPassword: ${password}`);
  await card.getByRole('button', { name: 'Done' }).click();
  await page
    .getByRole('row', { name: /Ravi Kumar/ })
    .getByRole('button', { name: '8 of 15 modules' })
    .waitFor();

  desk = await secondBrowser();
  deskPage = await desk.newPage();
  deskPassword = password;
  await submitSignIn(server, deskPage, { email: 'ravi@clinic.test', password });
  await deskPage.waitForURL(`${server.url}/home`);
  assert.deepEqual(await sidebar(deskPage), [
    'Dashboard',
    'Appointments',
    'Patients',
    'Doctors',
    'Finance',
    'Paperwork',
    'Lab',
  ]);
  await page.close();
});

test('narrowed rights and a suspension take effect for the receptionist', async () => {
  const page = await signIn(server, browser, owner.email);
  await openAdmin(server, page, '/admin/staff');
  await page
    .getByRole('row', { name: /Ravi Kumar/ })
    .getByRole('button', { name: '8 of 15 modules' })
    .click();
  const panel = page.getByRole('dialog', { name: 'Ravi Kumar' });
  await panel.getByLabel('Finance read').waitFor();
  await panel.getByLabel('Finance read').uncheck();
  await panel.getByRole('button', { name: 'Save permissions' }).click();
  await page
    .getByRole('row', { name: /Ravi Kumar/ })
    .getByRole('button', { name: '7 of 15 modules' })
    .waitFor();

  await deskPage.reload();
  assert.ok(!(await sidebar(deskPage)).includes('Finance'));

  await page.getByRole('button', { name: 'Open Ravi Kumar' }).click();
  await panel.getByRole('tab', { name: 'edit' }).click();
  await panel.getByRole('switch', { name: 'Active' }).click();
  await panel.getByRole('button', { name: 'Save changes' }).click();
  await panel.waitFor({ state: 'detached' });
  await eventually(
    async () => (await staffRowOf(server, owner, 'ravi@clinic.test')).is_active === false,
    'the suspension',
  );
  // Suspended, the receptionist is signed out, and signed in again is told of the suspension
  // and reaches no page of the clinic.
  await deskPage.reload();
  await deskPage.getByRole('button', { name: 'Login' }).waitFor();
  await submitSignIn(server, deskPage, { email: 'ravi@clinic.test', password: deskPassword });
  await deskPage.getByRole('heading', { name: 'Your access to the clinic is suspended' }).waitFor();
  assert.equal(await deskPage.getByText('This page is not open to you').count(), 0);
  const nav = deskPage.getByRole('navigation', { name: 'Main' });
  assert.equal(await nav.getByRole('button', { name: 'Patients', exact: true }).count(), 0);
  await page.close();
});
