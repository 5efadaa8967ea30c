// An owner adds a branch and switches to it; the page reloads into the branch.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import { api, createOwner, signIn, skipSetupOffer } from './fixtures.mjs';

let server;
let browser;
let owner;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  owner = await createOwner(server, { clinicName: 'Smile Dental' });
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

const currentClinic = async () => {
  const rows = await api(
    server,
    'GET',
    `/rest/v1/clinic_members?select=clinic_id&user_id=eq.${owner.userId}&is_current=is.true`,
    { token: owner.token },
  );
  assert.equal(rows.length, 1, 'exactly one current clinic');
  return rows[0].clinic_id;
};

test('adding a branch keeps the clinic in use; switching reloads into the branch', async () => {
  const page = await signIn(server, browser, owner.email);
  await skipSetupOffer(page);
  const switcher = page.getByRole('button', { name: /Smile Dental/ });
  await switcher.click();
  await page.getByRole('listbox', { name: 'Branches' }).waitFor();
  await page.getByRole('button', { name: 'Add new branch' }).click();

  const dialog = page.getByRole('dialog', { name: 'Add a new branch' });
  await dialog.getByLabel('Branch name').fill('Indiranagar');
  await dialog.getByLabel('Address').fill('12 Main Road, Bengaluru');
  await dialog.getByRole('button', { name: 'Create branch' }).click();
  await dialog.waitFor({ state: 'detached' });
  assert.equal(await currentClinic(), owner.clinicId, 'the new branch is not current yet');

  await switcher.click();
  const branch = page.getByRole('option').filter({ hasText: 'Indiranagar' });
  await branch.getByText('12 Main Road, Bengaluru').waitFor();
  await Promise.all([page.waitForEvent('load'), branch.getByRole('button').click()]);

  await page.getByRole('button', { name: /Indiranagar/ }).waitFor();
  const clinicId = await currentClinic();
  assert.notEqual(clinicId, owner.clinicId, 'the branch is the current clinic');

  const [settings] = await api(
    server,
    'GET',
    `/rest/v1/clinic_settings?select=clinic_name&clinic_id=eq.${clinicId}`,
    { token: owner.token },
  );
  assert.equal(settings.clinic_name, 'Indiranagar');
  await page.close();
});
