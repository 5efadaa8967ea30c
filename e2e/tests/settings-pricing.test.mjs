// The owner keeps the price list (by hand and from a CSV file) and the drug catalogue with
// its prescription sets.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { fileOf, openControlCenter } from '../support/settings.mjs';
import { clinicSuite } from '../support/suite.mjs';
import { api } from './fixtures.mjs';

const suite = clinicSuite({ owner: { clinicName: 'Price Dental' } });

const read = (route) => api(suite.server, 'GET', route, { token: suite.owner.token });
const prices = async () =>
  (await read('/rest/v1/procedures?select=name,price&order=name')).map((row) => [
    row.name,
    row.price,
  ]);

test('the owner adds, edits, imports and deletes treatments', async () => {
  const page = await openControlCenter(
    suite.server,
    suite.browser,
    suite.owner,
    '/admin/treatments',
  );
  await page.getByText('No treatments yet').waitFor();

  await page.getByRole('button', { name: 'Add Treatment' }).click();
  const add = page.getByRole('dialog', { name: 'Add Treatment' });
  await add.getByLabel('Treatment name').fill('  Scaling ');
  await add.getByLabel('₹ Price').fill('800');
  await add.getByRole('button', { name: 'Add' }).click();
  await add.waitFor({ state: 'detached' });
  await page.getByRole('cell', { name: '₹800', exact: true }).waitFor();

  await page.getByRole('button', { name: 'Edit Scaling' }).click();
  await page.getByLabel('Price', { exact: true }).fill('950');
  await page.getByRole('button', { name: 'Save', exact: true }).click();
  await page.getByRole('cell', { name: '₹950', exact: true }).waitFor();

  await page.getByRole('button', { name: 'Import' }).click();
  let dialog = page.getByRole('dialog', { name: 'Import Treatments' });
  await dialog
    .getByLabel('CSV file')
    .setInputFiles(
      fileOf(
        'bad.csv',
        'text/csv',
        'name,price\r\nFilling,1200\r\nCrown, zirconia,12000\r\nWhitening,₹500\r\n',
      ),
    );
  await page.getByText('Line 3 "Crown,zirconia,12000"', { exact: false }).waitFor();
  await page.getByText('Line 4 "Whitening,₹500"', { exact: false }).waitFor();
  assert.deepEqual(await prices(), [['Scaling', 950]], 'a refused file stores nothing');

  await page.getByRole('button', { name: 'Dismiss' }).click();
  await page.getByRole('button', { name: 'Import' }).click();
  dialog = page.getByRole('dialog', { name: 'Import Treatments' });
  await dialog
    .getByLabel('CSV file')
    .setInputFiles(
      fileOf(
        'prices.csv',
        'text/csv',
        'name,price\r\n"Crown, zirconia",12000\r\nRoot canal treatment, 4500.50\r\nCleaning,750 rupees\r\n',
      ),
    );
  await dialog.waitFor({ state: 'detached' });
  await page.getByRole('cell', { name: 'Crown, zirconia', exact: true }).waitFor();
  assert.deepEqual(await prices(), [
    ['Cleaning', 750],
    ['Crown, zirconia', 12000],
    ['Root canal treatment', 4500.5],
    ['Scaling', 950],
  ]);

  await page.getByPlaceholder('Search treatments...').fill('ROOT');
  assert.equal(await page.locator('tbody tr').count(), 1);
  await page.getByPlaceholder('Search treatments...').fill('');

  await page.getByRole('button', { name: 'Delete Cleaning' }).click();
  await page.getByRole('cell', { name: 'Cleaning', exact: true }).waitFor({ state: 'detached' });
  assert.equal((await prices()).length, 3);
  await page.close();
});

test('the owner adds drugs and groups two of them into a prescription set', async () => {
  const page = await openControlCenter(
    suite.server,
    suite.browser,
    suite.owner,
    '/admin/medications',
  );
  await page.getByText('No medications found').waitFor();
  for (const [name, category, dosage] of [
    ['Amoxicillin 500', 'Antibiotics', '1-0-1'],
    ['Ibuprofen 400', 'Analgesics', ''],
  ]) {
    await page.getByRole('button', { name: 'Add medication' }).click();
    const dialog = page.getByRole('dialog', { name: 'Add Medication' });
    await dialog.getByLabel('Medicine Name').fill(name);
    await dialog.getByLabel('Category').selectOption(category);
    await dialog.getByLabel('Dosage').fill(dosage);
    await dialog.getByLabel('Duration').fill('5 days');
    await dialog.getByLabel('Default Qty').fill('10');
    await dialog.getByRole('button', { name: 'Add Medication' }).click();
    await dialog.waitFor({ state: 'detached' });
    await page.getByRole('cell', { name, exact: true }).waitFor();
  }
  await page.getByRole('button', { name: 'Antibiotics', exact: true }).click();
  await page
    .getByRole('cell', { name: 'Ibuprofen 400', exact: true })
    .waitFor({ state: 'detached' });
  await page.getByRole('button', { name: 'All', exact: true }).click();

  await page.getByRole('tab', { name: 'Prescription Sets' }).click();
  await page.getByText('No sets yet. Group medications you prescribe together.').waitFor();
  await page.getByRole('button', { name: 'New set' }).first().click();
  const dialog = page.getByRole('dialog', { name: 'New prescription set' });
  await dialog.getByLabel('Set name').fill('Post-extraction');
  await dialog.getByLabel('Ibuprofen 400', { exact: true }).check();
  await dialog.getByLabel('Amoxicillin 500', { exact: true }).check();
  await dialog.getByLabel('Ibuprofen 400 dosage').fill('1-1-1');
  await dialog.getByRole('button', { name: 'Save set' }).click();
  await dialog.waitFor({ state: 'detached' });
  await page.getByText('Ibuprofen 400 · 1-1-1 · 5 days').waitFor();

  const [set] = await read('/rest/v1/prescription_sets?select=name,items');
  assert.equal(set.name, 'Post-extraction');
  assert.deepEqual(
    set.items.map((item) => [item.name, item.dosage]),
    [
      ['Ibuprofen 400', '1-1-1'],
      ['Amoxicillin 500', '1-0-1'],
    ],
  );
  const drugs = await read('/rest/v1/medication_pricing?select=name,dosage,default_qty&order=name');
  assert.deepEqual(drugs, [
    { name: 'Amoxicillin 500', dosage: '1-0-1', default_qty: 10 },
    { name: 'Ibuprofen 400', dosage: null, default_qty: 10 },
  ]);
  await page.close();
});
