// An owner adds a branch and switches to it; the page reloads into the branch.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { clinicSuite } from '../support/suite.mjs';
import { api, signIn, skipSetupOffer } from './fixtures.mjs';

const suite = clinicSuite({ owner: { clinicName: 'Smile Dental' } });

const currentClinic = async () => {
  const rows = await api(
    suite.server,
    'GET',
    `/rest/v1/clinic_members?select=clinic_id&user_id=eq.${suite.owner.userId}&is_current=is.true`,
    { token: suite.owner.token },
  );
  assert.equal(rows.length, 1, 'exactly one current clinic');
  return rows[0].clinic_id;
};

test('adding a branch keeps the clinic in use; switching reloads into the branch', async () => {
  const page = await signIn(suite.server, suite.browser, suite.owner.email);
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
  assert.equal(await currentClinic(), suite.owner.clinicId, 'the new branch is not current yet');

  await switcher.click();
  const branch = page.getByRole('option').filter({ hasText: 'Indiranagar' });
  await branch.getByText('12 Main Road, Bengaluru').waitFor();
  await Promise.all([page.waitForEvent('load'), branch.getByRole('button').click()]);

  await page.getByRole('button', { name: /Indiranagar/ }).waitFor();
  const clinicId = await currentClinic();
  assert.notEqual(clinicId, suite.owner.clinicId, 'the branch is the current clinic');

  const [settings] = await api(
    suite.server,
    'GET',
    `/rest/v1/clinic_settings?select=clinic_name&clinic_id=eq.${clinicId}`,
    { token: suite.owner.token },
  );
  assert.equal(settings.clinic_name, 'Indiranagar');
  await page.close();
});
