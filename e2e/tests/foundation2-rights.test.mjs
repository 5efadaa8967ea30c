// The sidebar and the page addresses follow the signed-in user's rights.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { clinicSuite } from '../support/suite.mjs';
import { createReceptionist, signIn } from './fixtures.mjs';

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
