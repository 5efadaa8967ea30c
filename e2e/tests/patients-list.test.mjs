// The patient register in the page: registration, the two tabs, search, filters, the
// column choice, an edit and the profile's address.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  bookAppointment,
  insertPatients,
  openPatients,
  patientRow,
  todayKey,
} from '../support/patients.mjs';
import { clinicSuite } from '../support/suite.mjs';
import { createPatient, signIn } from './fixtures.mjs';

let page;

const suite = clinicSuite({
  setUp: async ({ server, browser, owner }) => {
    // Made one by one, so each has its own created_at: the later one is the newer.
    await createPatient(server, owner, 'Older Olga', '9000000001');
    const booked = await createPatient(server, owner, 'Booked Bina', '9811122233');
    await bookAppointment(server, owner, booked, todayKey());
    await bookAppointment(server, owner, booked, todayKey(), {
      time: '16:30',
      status: 'cancelled',
    });
    await insertPatients(server, owner, [
      { name: 'Meera Female', gender: 'female', phone: '9988776655' },
      { name: 'Mohan Male', gender: 'male', phone: '9898989898' },
    ]);
    page = await signIn(server, browser, owner.email);
  },
});

const idCell = (name) => patientRow(page, name).getByRole('cell').first();

test("Today's tab lists a patient booked twice today once", async () => {
  await openPatients(suite.server, page, { tab: null });
  assert.equal(
    await page.getByRole('tab', { name: "Today's Patients" }).getAttribute('aria-selected'),
    'true',
  );
  await patientRow(page, 'Booked Bina').waitFor();
  assert.equal(await patientRow(page, 'Booked Bina').count(), 1);
  assert.equal(await patientRow(page, 'Older Olga').count(), 0);
});

test('registering a patient offers a case paper and moves every shown number', async () => {
  await openPatients(suite.server, page);
  const before = await idCell('Older Olga').textContent();
  await page.getByRole('button', { name: 'Create Patient' }).click();
  const form = page.getByRole('dialog', { name: 'Create Patient' });
  await form.getByLabel('Full Name').fill('Neha New');
  await form.getByLabel('Phone Number').fill('98-765 43210');
  assert.equal(await form.getByLabel('Phone Number').inputValue(), '9876543210');
  await form.getByPlaceholder('Age', { exact: true }).fill('34');
  await form.getByLabel('Gender').selectOption('female');
  await form.getByLabel('Address').fill('12 Lake Road, Pune');
  await form.getByRole('button', { name: 'Create Patient' }).click();

  const prompt = page.getByRole('dialog', { name: 'Patient created 🎉' });
  await prompt.getByText('Neha New').waitFor();
  await page.getByText('Patient registered successfully.').waitFor();
  await prompt.getByRole('button', { name: 'Not now' }).click();

  await patientRow(page, 'Neha New').waitFor();
  assert.equal(await idCell('Neha New').textContent(), '10001');
  assert.equal(
    Number((await idCell('Older Olga').textContent()).slice(4)),
    Number(before.slice(4)) + 1,
  );
});

test('"Yes, create" opens the new patient\'s first visit', async () => {
  await openPatients(suite.server, page);
  await page.getByRole('button', { name: 'Create Patient' }).click();
  const form = page.getByRole('dialog', { name: 'Create Patient' });
  await form.getByLabel('Full Name').fill('Vikas Visit');
  await form.getByLabel('Phone Number').fill('9123401234');
  await form.getByRole('switch').check();
  await form.getByLabel('Date of birth', { exact: true }).fill('1990-04-01');
  await form.getByLabel('Gender').selectOption('male');
  await form.getByLabel('Address').fill('Ring Road');
  await form.getByRole('button', { name: 'Create Patient' }).click();
  await page
    .getByRole('dialog', { name: 'Patient created 🎉' })
    .getByRole('button', { name: 'Yes, create' })
    .click();
  const workspace = page.getByRole('dialog', { name: 'Visit #1' });
  await workspace.getByText('Vikas Visit').waitFor();
  await workspace.getByRole('button', { name: 'Close' }).click();
  await page.getByRole('heading', { name: 'Vikas Visit' }).waitFor();
  await page.getByRole('button', { name: 'Back' }).click();
});

test('on a phone the list is cards with the shown number and a menu', async () => {
  await page.setViewportSize({ width: 390, height: 800 });
  try {
    await page.goto(`${suite.server.url}/patients`);
    await page.getByRole('tab', { name: 'All Patients' }).click();
    const card = page.getByRole('listitem').filter({ hasText: 'Vikas Visit' });
    await card.getByText('#10001').waitFor();
    await card.getByRole('button', { name: 'More' }).click();
    for (const entry of ['Edit', 'Call', 'Delete']) {
      await page.getByRole('menuitem', { name: entry }).waitFor();
    }
    await card.getByText('Vikas Visit').click();
    await page.getByRole('heading', { name: 'Vikas Visit' }).waitFor();
  } finally {
    await page.setViewportSize({ width: 1280, height: 800 });
  }
});

test('search finds names and phone digits, and filters narrow the All tab', async () => {
  await openPatients(suite.server, page);
  const search = page.getByRole('searchbox', { name: 'Search patients' });
  await search.fill('mEErA');
  await patientRow(page, 'Meera Female').waitFor();
  assert.equal(await page.getByRole('row').count(), 2);
  const meeraNumber = await idCell('Meera Female').textContent();

  await search.fill('989898');
  await patientRow(page, 'Mohan Male').waitFor();
  assert.equal(await page.getByRole('row').count(), 2);

  await search.fill('');
  await page.getByRole('button', { name: 'Filters' }).click();
  const panel = page.getByRole('dialog', { name: 'Filters' });
  await panel.getByLabel('Gender').selectOption('female');
  await panel.getByRole('button', { name: 'Apply' }).click();
  await patientRow(page, 'Mohan Male').waitFor({ state: 'detached' });
  assert.equal(await idCell('Meera Female').textContent(), meeraNumber);
  assert.ok((await patientRow(page, 'Neha New').count()) === 1);
});

test('a column choice is kept over a reload', async () => {
  await openPatients(suite.server, page);
  await page.getByRole('button', { name: 'More' }).click();
  await page.getByRole('menuitem', { name: /Choose columns/ }).click();
  const chooser = page.getByRole('dialog', { name: 'Choose columns' });
  await chooser.getByRole('checkbox', { name: 'Address' }).click();
  await chooser.getByText('8 of 13 showing').waitFor();
  await chooser.getByRole('button', { name: 'Apply' }).click();
  await page.getByRole('columnheader', { name: 'Address' }).waitFor();

  await page.reload();
  await openPatients(suite.server, page);
  await page.getByRole('columnheader', { name: 'Address' }).waitFor();
  assert.equal(
    await patientRow(page, 'Neha New').getByRole('cell', { name: '12 Lake Road, Pune' }).count(),
    1,
  );
});

test('an edit saves and shows at once', async () => {
  await openPatients(suite.server, page);
  await patientRow(page, 'Older Olga').getByRole('button', { name: 'Edit patient' }).click();
  const form = page.getByRole('dialog', { name: 'Edit Patient' });
  await form.getByLabel('Full Name').fill('Olga Edited');
  await form.getByPlaceholder('Age', { exact: true }).fill('50');
  await form.getByLabel('Gender').selectOption('female');
  await form.getByLabel('Address').fill('4 Hill Street');
  await form.getByRole('button', { name: 'Save Changes' }).click();
  await page.getByText('Patient details updated successfully.').waitFor();
  await patientRow(page, 'Olga Edited').waitFor();
});

test('"/patients/<id>" opens the profile and Back returns to the list', async () => {
  const id = await createPatient(suite.server, suite.owner, 'Direct Dev', '9000000077');
  await page.goto(`${suite.server.url}/patients/${id}`);
  await page.getByRole('heading', { name: 'Direct Dev' }).waitFor();
  await page.getByText('#10001').waitFor();
  await page.getByRole('button', { name: 'Back' }).click();
  await page.waitForURL(`${suite.server.url}/patients`);
  await page.getByRole('tab', { name: 'All Patients' }).waitFor();
});
