// A lab order with a cost books its expense in the cash book and its bill against the lab.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { openAs, rows, screenshots } from '../support/operations.mjs';
import { clinicSuite } from '../support/suite.mjs';
import { api, createPatient } from './fixtures.mjs';

const suite = clinicSuite();

test('a lab order with a cost shows in the cash book and the lab owes its bill', async () => {
  await createPatient(suite.server, suite.owner, 'Meera Iyer');
  await api(suite.server, 'POST', '/rest/v1/lab_partners', {
    token: suite.owner.token,
    body: { clinic_id: suite.owner.clinicId, name: 'Precision Lab', status: 'active' },
  });
  // A vendor of the same name in other letters is the one booked against.
  await api(suite.server, 'POST', '/rest/v1/vendors', {
    token: suite.owner.token,
    body: { clinic_id: suite.owner.clinicId, name: 'precision lab', category: 'Lab' },
  });
  const page = await openAs(suite.server, suite.browser, suite.owner.email, '/lab');
  await page.getByRole('button', { name: 'Create Order' }).click();
  const dialog = page.getByRole('dialog', { name: 'New Lab Order' });
  await dialog.getByLabel('Patient').fill('Meera');
  await dialog.getByRole('button', { name: /Meera Iyer/ }).click();
  await dialog.getByLabel('Lab Vendor').selectOption('Precision Lab');
  await dialog.getByLabel('Work Type').fill('Zirconia Crown');
  await dialog.getByLabel('Lab Cost (₹)').fill('2500');
  await dialog.getByRole('button', { name: 'Create Order' }).click();
  await page.getByText('Lab order created successfully.').waitFor();
  await page.getByRole('cell', { name: /Zirconia Crown/ }).waitFor();
  await page.getByText('₹2,500.00').first().waitFor();
  await screenshots(page, 'lab');

  const ledger = await rows(
    suite.server,
    suite.owner,
    'ledger_entries?select=description,amount,direction,category',
  );
  assert.deepEqual(ledger, [
    {
      description: 'Lab Work: Zirconia Crown (Meera Iyer)',
      amount: 2500,
      direction: 'out',
      category: 'Lab Fees',
    },
  ]);
  const vendors = await rows(suite.server, suite.owner, 'vendors?select=name,amount_owed');
  assert.deepEqual(vendors, [{ name: 'precision lab', amount_owed: 2500 }]);
});
