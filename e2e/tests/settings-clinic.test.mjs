// An owner sets the clinic up from the Control Center: the set-up checklist, the brand, the
// name and hours, and a branch that gets its own booking slug.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import {
  chooseSection,
  fileOf,
  ICO_BYTES,
  openControlCenter,
  PNG_BYTES,
} from '../support/settings.mjs';
import { api, createOwner, eventually } from './fixtures.mjs';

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

const settingsOf = async (owner, clinicId = owner.clinicId) => {
  const [row] = await api(
    server,
    'GET',
    `/rest/v1/clinic_settings?select=*&clinic_id=eq.${clinicId}`,
    {
      token: owner.token,
    },
  );
  return row;
};

const clinicOf = async (owner, clinicId) => {
  const [row] = await api(server, 'GET', `/rest/v1/clinics?select=name,slug&id=eq.${clinicId}`, {
    token: owner.token,
  });
  return row;
};

const primaryShade = (page) =>
  page.evaluate(() => document.documentElement.style.getPropertyValue('--color-primary-900'));

test('the set-up checklist opens by itself once, and a step leads to its tab', async () => {
  const owner = await createOwner(server, { clinicName: 'Checklist Dental' });
  const page = await openControlCenter(server, browser, owner, '/admin', { freshChecklist: true });
  const checklist = page.getByRole('dialog', { name: 'Clinic setup' });
  await checklist.waitFor();
  await checklist.getByRole('button', { name: /Operating hours/ }).click();
  await checklist.waitFor({ state: 'detached' });
  assert.equal(
    await page.getByRole('tab', { name: 'Timings' }).getAttribute('aria-selected'),
    'true',
  );

  await page.reload();
  await page.getByRole('button', { name: /% of setup complete/ }).waitFor();
  assert.equal(await page.getByRole('dialog', { name: 'Clinic setup' }).count(), 0);
  await page.close();
});

test('the owner brands the clinic, tries a colour, and saves the name and the hours', async () => {
  const owner = await createOwner(server, {
    clinicName: 'Smile Dental',
    settings: { phone: '919876543210', primary_color: '#224466' },
  });
  const page = await openControlCenter(server, browser, owner);
  await page.getByLabel('Clinic Name *').waitFor();

  await page
    .locator('label', { hasText: 'Upload Logo' })
    .locator('input[type=file]')
    .setInputFiles(fileOf('my logo.png', 'image/png', PNG_BYTES));
  await page.getByText('Logo uploaded. Click Save Changes to apply everywhere.').waitFor();
  await page
    .locator('label', { hasText: 'Upload Favicon' })
    .locator('input[type=file]')
    .setInputFiles(fileOf('favicon.ico', 'image/x-icon', ICO_BYTES));
  await page.getByText('Favicon uploaded. Click Save Changes to apply everywhere.').waitFor();
  const stored = await settingsOf(owner);
  assert.match(stored.logo_url, /\/clinic-branding\/logo-\d+\.png$/);
  assert.match(stored.favicon_url, /\/clinic-branding\/favicon-\d+\.ico$/);
  assert.equal(await page.locator('link[rel="icon"]').getAttribute('href'), stored.favicon_url);
  const icon = await fetch(stored.favicon_url);
  assert.equal(icon.status, 200);
  assert.deepEqual(Buffer.from(await icon.arrayBuffer()), ICO_BYTES);

  // A refused file is an error and stores nothing.
  await page
    .locator('label', { hasText: 'Upload Logo' })
    .locator('input[type=file]')
    .setInputFiles(fileOf('logo.svg', 'image/svg+xml', '<svg/>'));
  await page.getByText('The logo must be a PNG, JPG or WEBP image.').waitFor();
  assert.equal((await settingsOf(owner)).logo_url, stored.logo_url);

  const storedShade = await primaryShade(page);
  assert.notEqual(storedShade, '', 'the stored brand is applied');
  await page.getByLabel('Primary Color', { exact: true }).fill('#aa0000');
  await eventually(async () => (await primaryShade(page)) !== storedShade, 'the tried colour');
  await chooseSection(page, 'Treatments & Pricing');
  await eventually(
    async () => (await primaryShade(page)) === storedShade,
    'the stored colour back',
  );

  await chooseSection(page, 'Clinic Details');
  await page.getByLabel('Clinic Name *').fill('Bright & Care Dental');
  await page.getByLabel('Booking Alert Number').fill('  9000000001 ');
  await page.getByRole('button', { name: 'Save Changes' }).click();
  await page.getByText('Clinic details saved and applied.').waitFor();
  const named = await settingsOf(owner);
  assert.equal(named.clinic_name, 'Bright & Care Dental');
  assert.equal(named.booking_alert_phone, '9000000001');
  assert.equal(named.phone, '919876543210', 'columns the tab does not show stay');
  assert.deepEqual(await clinicOf(owner, owner.clinicId), {
    name: 'Bright & Care Dental',
    slug: 'bright-care-dental',
  });

  await page.getByRole('tab', { name: 'Timings' }).click();
  const monday = page.locator('[data-day="Monday"]');
  await monday.getByLabel('Break (e.g. lunch)').check();
  assert.equal(await page.getByLabel('Monday break starts').inputValue(), '13:00');
  await page.getByLabel('Saturday closes').fill('14:00');
  await page.getByRole('button', { name: 'Save Changes' }).click();
  await page.getByText('Operating hours saved.').waitFor();
  const hours = (await settingsOf(owner)).operating_hours;
  assert.deepEqual(hours.Monday, {
    open: '08:00',
    close: '20:00',
    closed: false,
    hasBreak: true,
    breakStart: '13:00',
    breakEnd: '14:00',
  });
  assert.equal(hours.Saturday.close, '14:00');
  assert.equal(hours.Sunday.closed, true);
  await page.close();
});

test('the owner adds a branch, switches to it, and its saved name gives it a slug', async () => {
  const owner = await createOwner(server, { clinicName: 'Rao Dental' });
  const page = await openControlCenter(server, browser, owner);
  await page.getByRole('tab', { name: 'Branches' }).click();
  await page.getByRole('button', { name: 'Add New Branch' }).click();
  const dialog = page.getByRole('dialog', { name: 'Add a new branch' });
  await dialog.getByLabel('Branch name').fill('Rao Dental Bandra');
  await dialog.getByRole('button', { name: 'Create branch' }).click();
  await dialog.waitFor({ state: 'detached' });
  await page.getByText('Rao Dental Bandra').waitFor();

  const [branch] = await api(
    server,
    'GET',
    `/rest/v1/clinics?select=id&parent_clinic_id=eq.${owner.clinicId}`,
    { token: owner.token },
  );
  await Promise.all([
    page.waitForEvent('framenavigated'),
    page.getByRole('button', { name: 'Switch to this branch' }).click(),
  ]);
  if (!page.url().endsWith('/admin')) await page.goto(`${server.url}/admin`);
  await eventually(
    async () => (await page.getByLabel('Clinic Name *').inputValue()) === 'Rao Dental Bandra',
    'the branch details',
  );
  await page.getByRole('button', { name: 'Save Changes' }).click();
  await page.getByText('Clinic details saved and applied.').waitFor();
  assert.equal((await clinicOf(owner, branch.id)).slug, 'rao-dental-bandra');
  await page.close();
});
