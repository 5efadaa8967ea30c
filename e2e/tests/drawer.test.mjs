// The owner keeps the cash drawer and a supplier's account on the finance page: a top-up, a
// spend (which shows in the cash book), a day close that finds the drawer short, a bill from a
// new vendor and a payment against it.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { test } from 'node:test';

import { openAs, rows } from '../support/operations.mjs';
import { clinicSuite } from '../support/suite.mjs';
import { api, createOwner, signIn, skipSetupChecklist } from './fixtures.mjs';

const suite = clinicSuite();

function tabButton(page, name) {
  return page
    .getByRole('tab', { name, exact: true })
    .or(page.getByRole('button', { name, exact: true }));
}

async function drawerSave(page, title, fields) {
  const dialog = page.getByRole('dialog', { name: title });
  for (const [label, value] of fields) {
    const field = dialog.getByLabel(label, { exact: true });
    if ((await field.evaluate((node) => node.tagName)) === 'SELECT')
      await field.selectOption(value);
    else await field.fill(value);
  }
  await dialog.getByRole('button', { name: 'Save' }).click();
  await dialog.waitFor({ state: 'detached' });
}

test('the drawer takes a top-up, a spend and a day close; a vendor bill raises what is owed', async () => {
  const page = await openAs(suite.server, suite.browser, suite.owner.email, '/finance');
  await tabButton(page, 'Petty cash').click();
  await page.getByText('No petty cash entries found.').waitFor();

  await page.getByRole('button', { name: 'Top up the float' }).click();
  await drawerSave(page, 'Top up the float', [['Amount (₹)', '5000']]);
  await page.getByRole('button', { name: 'Record a spend' }).click();
  const spend = page.getByRole('dialog', { name: 'Record a spend' });
  await spend.getByLabel('Amount (₹)').fill('180.50');
  await spend.getByRole('button', { name: 'Save' }).click();
  await spend.getByText('What was this spent on?').waitFor();
  await drawerSave(page, 'Record a spend', [
    ['What for', 'Gloves and masks'],
    ['Category', 'Housekeeping'],
  ]);
  await page.getByRole('button', { name: 'More' }).click();
  await page.getByRole('menuitem', { name: /Close the day/ }).click();
  await page
    .getByRole('dialog', { name: 'Close the day' })
    .getByText('Record says ₹4,819.5 should be in the drawer.')
    .waitFor();
  await drawerSave(page, 'Close the day', [['Counted in drawer (₹)', '4800']]);
  await page.getByRole('cell', { name: 'Day close — recount' }).waitFor();
  await page.getByText('In the drawer').locator('..').getByText('₹4,800').waitFor();

  const drawer = await rows(
    suite.server,
    suite.owner,
    'petty_cash_entries?select=kind,direction,amount,clinic_id&order=created_at',
  );
  assert.deepEqual(
    drawer.map((e) => [e.kind, e.direction, e.amount, e.clinic_id]),
    [
      ['topup', 'in', 5000, suite.owner.clinicId],
      ['spend', 'out', 180.5, suite.owner.clinicId],
      ['adjustment', 'out', 19.5, suite.owner.clinicId],
    ],
  );
  const cashBook = await rows(
    suite.server,
    suite.owner,
    'ledger_entries?select=entity_name,description,category,amount,direction,payment_method',
  );
  assert.deepEqual(cashBook, [
    {
      entity_name: 'Petty cash',
      description: 'Gloves and masks',
      category: 'Housekeeping',
      amount: 180.5,
      direction: 'out',
      payment_method: 'Cash',
    },
  ]);

  // The page read the cash book again after the spend: its mirror row is in the ledger tab.
  await tabButton(page, 'Ledger').click();
  await page.getByRole('cell', { name: /Gloves and masks/ }).waitFor();

  await tabButton(page, 'Vendors').click();
  await page.getByText('No vendors yet').waitFor();
  await page.getByRole('button', { name: 'Add Transaction' }).last().click();
  let dialog = page.getByRole('dialog', { name: 'Add Transaction' });
  await dialog
    .getByPlaceholder('Search existing vendors, or type a new name...')
    .fill('Smile 100% Lab');
  await dialog.getByText('No match — this will add "Smile 100% Lab" as a new vendor.').waitFor();
  await dialog.getByLabel('Amount (₹)').fill('2500');
  await dialog.getByLabel('Description').fill('Crowns for March');
  await dialog.getByRole('button', { name: 'Save transaction' }).click();
  await dialog.waitFor({ state: 'detached' });
  const row = page.getByRole('row', { name: /Smile 100% Lab/ });
  await row.getByText('₹2,500').waitFor();
  await row.getByText('Owing').waitFor();

  await page.getByRole('button', { name: 'Add Transaction' }).last().click();
  dialog = page.getByRole('dialog', { name: 'Add Transaction' });
  await dialog.getByPlaceholder('Search existing vendors, or type a new name...').fill('100%');
  await dialog.getByRole('button', { name: 'Smile 100% Lab' }).click();
  await dialog.getByLabel('Type').selectOption('payment');
  await dialog.getByLabel('Amount (₹)').fill('1000');
  await dialog.getByRole('button', { name: 'Save transaction' }).click();
  await dialog.waitFor({ state: 'detached' });
  await row.getByText('₹1,500').waitFor();

  const vendors = await rows(
    suite.server,
    suite.owner,
    'vendors?select=name,category,amount_owed,clinic_id',
  );
  assert.deepEqual(vendors, [
    {
      name: 'Smile 100% Lab',
      category: 'General',
      amount_owed: 1500,
      clinic_id: suite.owner.clinicId,
    },
  ]);
});

test("a branch keeps the root clinic's drawer and vendors", async () => {
  const root = await createOwner(suite.server, { clinicName: 'Root Dental' });
  const branchId = randomUUID();
  await api(suite.server, 'POST', '/rest/v1/clinics', {
    token: root.token,
    body: { id: branchId, name: 'Indiranagar', parent_clinic_id: root.clinicId },
  });
  await api(suite.server, 'POST', '/rest/v1/clinic_members', {
    token: root.token,
    body: { clinic_id: branchId, user_id: root.userId, role: 'admin' },
  });
  await api(
    suite.server,
    'PATCH',
    `/rest/v1/clinic_members?user_id=eq.${root.userId}&clinic_id=eq.${root.clinicId}`,
    {
      token: root.token,
      body: { is_current: false },
    },
  );
  await api(suite.server, 'POST', '/rest/v1/petty_cash_entries', {
    token: root.token,
    body: {
      clinic_id: root.clinicId,
      kind: 'topup',
      what_for: 'Opening float',
      direction: 'in',
      amount: 1000,
    },
  });

  // The set-up offer is the root clinic's; the branch opens straight on its pages.
  const page = await signIn(suite.server, suite.browser, root.email);
  await skipSetupChecklist(page);
  await page.goto(`${suite.server.url}/finance`);
  await tabButton(page, 'Petty cash').click();
  await page.getByRole('cell', { name: 'Opening float' }).waitFor();
  await page.getByRole('button', { name: 'Record a spend' }).click();
  await drawerSave(page, 'Record a spend', [
    ['Amount (₹)', '250'],
    ['What for', 'Courier'],
  ]);
  await page.getByRole('cell', { name: 'Courier' }).waitFor();
  await page.getByText('In the drawer').locator('..').getByText('₹750').waitFor();
  const entries = await rows(
    suite.server,
    root,
    'petty_cash_entries?select=what_for,clinic_id&order=created_at',
  );
  assert.deepEqual(entries, [
    { what_for: 'Opening float', clinic_id: root.clinicId },
    { what_for: 'Courier', clinic_id: root.clinicId },
  ]);

  await tabButton(page, 'Vendors').click();
  await page.getByRole('button', { name: 'New vendor profile' }).click();
  const dialog = page.getByRole('dialog', { name: 'Add vendor' });
  await dialog.getByLabel('Company Name').fill('Branch Courier Co');
  await dialog.getByRole('button', { name: 'Save vendor' }).click();
  await dialog.waitFor({ state: 'detached' });
  await page.getByRole('cell', { name: 'Branch Courier Co' }).waitFor();
  const vendors = await rows(suite.server, root, 'vendors?select=name,clinic_id');
  assert.deepEqual(vendors, [{ name: 'Branch Courier Co', clinic_id: root.clinicId }]);
});
