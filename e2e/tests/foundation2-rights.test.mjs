// The sidebar and the page addresses follow the signed-in user's rights.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { seedCasePaper, workspaceOf } from '../support/clinical.mjs';
import { clinicSuite } from '../support/suite.mjs';
import { api, createPatient, createReceptionist, signIn, submitSignIn } from './fixtures.mjs';

const EVERY_PAGE = [
  'Dashboard',
  'Appointments',
  'Patients',
  'Doctors',
  'Finance',
  'Inventory',
  'Paperwork',
  'Lab',
  'Reports',
  'Marketing',
  'Control Center',
];

const suite = clinicSuite();

async function sidebarEntries(page) {
  const nav = page.getByRole('navigation', { name: 'Main' });
  await nav.getByRole('button', { name: 'Dashboard', exact: true }).waitFor();
  return (await nav.getByRole('button').allInnerTexts()).map((text) => text.trim());
}

test('an owner sees every page in the sidebar', async () => {
  const page = await signIn(suite.server, suite.browser, suite.owner.email);
  assert.deepEqual(await sidebarEntries(page), EVERY_PAGE);
  await page.close();
});

test('a receptionist sees only the pages of the preset, and an address beyond them shows the notice', async () => {
  const desk = await createReceptionist(suite.server, suite.owner);
  const page = await signIn(suite.server, suite.browser, desk.email);
  assert.deepEqual(await sidebarEntries(page), [
    'Dashboard',
    'Appointments',
    'Patients',
    'Doctors',
    'Finance',
    'Paperwork',
    'Lab',
  ]);

  for (const address of ['/reports', '/inventory', '/marketing/reviews', '/admin/staff']) {
    await page.goto(suite.server.url + address);
    await page.getByRole('heading', { name: 'This page is not open to you' }).waitFor();
  }
  await page.goto(`${suite.server.url}/lab`);
  await page.getByRole('heading', { level: 1, name: 'Lab' }).waitFor();

  await page.getByRole('button', { name: 'Account menu' }).click();
  const menu = page.getByRole('group', { name: 'Account' });
  await menu.getByRole('button', { name: 'Profile settings' }).waitFor();
  assert.equal(await menu.getByRole('button', { name: 'Control Center' }).count(), 0);
  await page.close();
});

test('a member who may only read lands on the first page open to them and is offered no change', async () => {
  const { server, browser, owner } = suite;
  const patientId = await createPatient(server, owner, 'Meera Iyer');
  await seedCasePaper(server, owner, patientId, {
    chief_complaints: ['Toothache'],
    dental_chart: { 'adult:UR3': { toothLabel: '16', procedure: 'Filling', procedureFee: 800 } },
  });
  await api(server, 'POST', '/rest/v1/inventory_items', {
    token: owner.token,
    body: { clinic_id: owner.clinicId, kind: 'general', name: 'Nitrile Gloves', quantity: 50 },
  });
  const reader = await createReceptionist(server, owner, {
    name: 'Asha Reader',
    letters: { appointments: 'R', patients: 'R', inventory: 'R' },
    emailPrefix: 'reader',
  });
  const page = await browser.newPage();
  await submitSignIn(server, page, { email: reader.email });
  await page.waitForURL(`${server.url}/appointment`);
  assert.equal(await page.getByText('This page is not open to you').count(), 0);

  await page.goto(`${server.url}/patients/${patientId}`);
  await page.getByRole('tab', { name: 'Case Papers' }).click();
  await page.getByRole('button', { name: 'Continue this visit' }).click();
  const workspace = await workspaceOf(page);
  await workspace.getByText('You can view this visit but not change it.').waitFor();
  await workspace.getByRole('heading', { name: 'Treatment Plan' }).waitFor();
  for (const name of ['Save', 'Prescription', 'Invoice', 'Delete']) {
    assert.equal(await workspace.getByRole('button', { name, exact: true }).count(), 0, name);
  }
  await workspace.getByRole('button', { name: 'Tooth 16', exact: true }).click();
  const panel = page.getByRole('dialog', { name: 'Tooth #16' });
  assert.ok(await panel.getByRole('textbox', { name: 'Procedure' }).isDisabled());
  await page.keyboard.press('Escape');
  await panel.waitFor({ state: 'detached' });

  await page.goto(`${server.url}/inventory`);
  await page.getByText('Nitrile Gloves').waitFor();
  for (const name of ['Add stock item', 'Edit', 'Delete']) {
    assert.equal(await page.getByRole('button', { name, exact: true }).count(), 0, name);
  }
  await page.close();
});
