// A new clinic set up from the Control Center alone: each step it covers shows done in the
// set-up checklist, and the public booking page reads what was set.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import {
  answerMapRequests,
  chooseSection,
  FIXED_PLACES,
  fileOf,
  openControlCenter,
  PNG_BYTES,
} from '../support/settings.mjs';
import { api, createOwner } from './fixtures.mjs';

let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  await answerMapRequests(browser.context);
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

test('an owner sets a new clinic up and the checklist and the booking page follow', async () => {
  const owner = await createOwner(server, { clinicName: 'New Clinic', settings: {} });
  const page = await openControlCenter(server, browser, owner);

  await page
    .locator('label', { hasText: 'Upload Logo' })
    .locator('input[type=file]')
    .setInputFiles(fileOf('logo.png', 'image/png', PNG_BYTES));
  await page.getByText('Logo uploaded. Click Save Changes to apply everywhere.').waitFor();
  await page.getByLabel('Clinic Name *').fill('Lotus Dental Care');
  await page.getByLabel('Phone *').fill('9822001100');
  await page.getByRole('button', { name: 'Save Changes' }).click();
  await page.getByText('Clinic details saved and applied.').waitFor();

  await page.getByRole('tab', { name: 'Location' }).click();
  await page.getByLabel('Address *').fill('4 Hill Road, Bandra West, Mumbai');
  await page.getByRole('button', { name: 'Save Changes' }).click();
  await page.getByText('Location saved.').waitFor();

  await page.getByRole('tab', { name: 'Timings' }).click();
  await page.getByLabel('Saturday closes').fill('13:00');
  await page.getByRole('button', { name: 'Save Changes' }).click();
  await page.getByText('Operating hours saved.').waitFor();

  await chooseSection(page, 'Treatments & Pricing');
  await page.getByRole('button', { name: 'Add Treatment' }).click();
  const add = page.getByRole('dialog', { name: 'Add Treatment' });
  await add.getByLabel('Treatment name').fill('Consultation');
  await add.getByLabel('₹ Price').fill('300');
  await add.getByRole('button', { name: 'Add' }).click();
  await page.getByRole('cell', { name: '₹300', exact: true }).waitFor();

  await chooseSection(page, 'Staff');
  await page.getByRole('tab', { name: 'Location' }).click();
  await page.getByLabel('Search your clinic').fill('Lotus');
  await page.getByLabel('Search your clinic').press('Enter');
  await page.getByRole('button', { name: FIXED_PLACES[0].display_name }).click();
  await page.getByRole('button', { name: 'Save location' }).click();
  await page.getByText('Location saved.').waitFor();

  await page.getByRole('button', { name: /% of setup complete/ }).click();
  const checklist = page.getByRole('dialog', { name: 'Clinic setup' });
  for (const step of [
    'Clinic logo',
    'Clinic name, phone and address',
    'Operating hours',
    'Treatments and prices',
    'Set your clock-in location',
  ]) {
    await checklist.getByRole('button', { name: `Done ${step}` }).waitFor();
  }
  await checklist.getByRole('button', { name: 'Done', exact: true }).click();

  const [clinic] = await api(
    server,
    'GET',
    `/rest/v1/clinics?select=slug&id=eq.${owner.clinicId}`,
    {
      token: owner.token,
    },
  );
  assert.equal(clinic.slug, 'lotus-dental-care');
  const patient = await browser.newPage();
  await patient.goto(`${server.url}/book/${clinic.slug}`);
  await patient.getByRole('heading', { name: 'Lotus Dental Care' }).waitFor();
  await patient.close();
  await page.close();
});
