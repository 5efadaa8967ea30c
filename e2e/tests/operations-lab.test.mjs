// A lab order with a cost books its expense in the cash book and its bill against the lab.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import { openAs, rows, screenshots } from '../support/operations.mjs';
import { api, createOwner, createPatient } from './fixtures.mjs';

let server;
let browser;
let owner;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  owner = await createOwner(server);
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

test('a lab order with a cost shows in the cash book and the lab owes its bill', async () => {
  await createPatient(server, owner, 'Meera Iyer');
  await api(server, 'POST', '/rest/v1/lab_partners', {
    token: owner.token,
    body: { clinic_id: owner.clinicId, name: 'Precision Lab', status: 'active' },
  });
  // A vendor of the same name in other letters is the one booked against.
  await api(server, 'POST', '/rest/v1/vendors', {
    token: owner.token,
    body: { clinic_id: owner.clinicId, name: 'precision lab', category: 'Lab' },
  });
  const page = await openAs(server, browser, owner.email, '/lab');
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
    server,
    owner,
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
  const vendors = await rows(server, owner, 'vendors?select=name,amount_owed');
  assert.deepEqual(vendors, [{ name: 'precision lab', amount_owed: 2500 }]);
});
