// The owner puts the clock-in pin on the map and keeps the practice's master-list terms.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  answerMapRequests,
  chooseSection,
  FIXED_PLACES,
  openControlCenter,
  placeDeviceAt,
} from '../support/settings.mjs';
import { clinicSuite } from '../support/suite.mjs';
import { api } from './fixtures.mjs';

const suite = clinicSuite({
  owner: { clinicName: 'Pin Dental' },
  setUp: async ({ browser }) => {
    await answerMapRequests(browser.context);
    await placeDeviceAt(browser.context, 19.0601, 72.8301);
  },
});

const read = (route) => api(suite.server, 'GET', route, { token: suite.owner.token });

test('the owner finds the clinic, sets the pin at 300 m, then moves it to the device', async () => {
  const page = await openControlCenter(suite.server, suite.browser, suite.owner, '/admin/staff');
  await page.getByRole('heading', { name: 'Team' }).waitFor();
  await page.getByRole('tab', { name: 'Location' }).click();
  await page.getByText('Clinic location is not set').waitFor();
  assert.ok(await page.getByRole('button', { name: 'Save location' }).isDisabled());

  await page.getByLabel('Search your clinic').fill('Bright & Care');
  await page.getByLabel('Search your clinic').press('Enter');
  await page.getByRole('button', { name: FIXED_PLACES[0].display_name }).click();
  await page.getByText('Clinic location is set').waitFor();
  await page.getByRole('button', { name: '300 m' }).click();
  await page.getByText('Staff must be within 300m to clock in.').waitFor();
  await page.locator('.leaflet-marker-icon').waitFor();
  await page.getByRole('button', { name: 'Save location' }).click();
  await page.getByText('Location saved.').waitFor();
  const [pinned] = await read(
    `/rest/v1/clinic_settings?select=location_lat,location_lng,location_radius_meters&clinic_id=eq.${suite.owner.clinicId}`,
  );
  assert.deepEqual(pinned, {
    location_lat: 19.0596,
    location_lng: 72.8295,
    location_radius_meters: 300,
  });

  await page.getByRole('button', { name: 'Use my location' }).click();
  await page.getByRole('button', { name: 'Save location' }).click();
  await page.getByText('Location saved.').waitFor();
  const [moved] = await read(
    `/rest/v1/clinic_settings?select=location_lat,location_lng&clinic_id=eq.${suite.owner.clinicId}`,
  );
  assert.deepEqual(moved, { location_lat: 19.0601, location_lng: 72.8301 });
  await page.close();
});

test('the owner keeps master-list terms and groups a diagnosis', async () => {
  const page = await openControlCenter(
    suite.server,
    suite.browser,
    suite.owner,
    '/admin/practice-settings/chief-complaints',
  );
  await page.getByRole('heading', { name: 'Chief Complaints' }).waitFor();
  await page.getByText('No items found. Click "Add New" to create one.').waitFor();

  await page.getByRole('button', { name: 'Add New' }).click();
  let form = page.getByRole('dialog', { name: 'Add New Chief Complaints' });
  await form.getByLabel('Name').fill('  Sensitivity to cold ');
  await form.getByLabel('Description (Optional)').fill('Sharp, short pain');
  await form.getByRole('button', { name: 'Add Item' }).click();
  await form.waitFor({ state: 'detached' });
  await page.getByRole('cell', { name: 'Sensitivity to cold', exact: true }).waitFor();
  await page.getByRole('cell', { name: 'Sharp, short pain' }).waitFor();

  await page.getByRole('button', { name: 'Edit Sensitivity to cold' }).click();
  form = page.getByRole('dialog', { name: 'Edit Chief Complaints' });
  await form.getByLabel('Name').fill('Sensitivity to cold drinks');
  await form.getByRole('button', { name: 'Save Changes' }).click();
  await page.getByRole('cell', { name: 'Sensitivity to cold drinks', exact: true }).waitFor();
  assert.deepEqual(await read('/rest/v1/complaints?select=name,description'), [
    { name: 'Sensitivity to cold drinks', description: 'Sharp, short pain' },
  ]);

  await page
    .getByRole('navigation', { name: 'Control Center' })
    .getByRole('button', { name: 'Practice Settings' })
    .click();
  await chooseSection(page, 'Diagnosis');
  await page.getByRole('heading', { name: 'Diagnosis', exact: true }).waitFor();
  for (const [name, category] of [
    ['Gingivitis', 'Gum & Supporting Structures'],
    ['Dental caries', 'Bacterial & Infectious'],
    ['Unclear finding', ''],
  ]) {
    await page.getByRole('button', { name: 'Add New' }).click();
    form = page.getByRole('dialog', { name: 'Add New Diagnosis' });
    await form.getByLabel('Name').fill(name);
    if (category) await form.getByLabel('Category').fill(category);
    await form.getByRole('button', { name: 'Add Item' }).click();
    await form.waitFor({ state: 'detached' });
    await page.getByText(name, { exact: true }).waitFor();
  }
  const headings = await page.locator('section h2').allTextContents();
  assert.deepEqual(headings, [
    'Bacterial & Infectious',
    'Gum & Supporting Structures',
    'Uncategorized',
  ]);

  await page.getByRole('button', { name: 'Delete Unclear finding' }).click();
  await page.getByRole('alertdialog').getByRole('button', { name: 'Delete' }).click();
  await page.getByText('Unclear finding', { exact: true }).waitFor({ state: 'detached' });
  assert.equal((await read('/rest/v1/diagnosis_list?select=name')).length, 2);
  await page.close();
});
