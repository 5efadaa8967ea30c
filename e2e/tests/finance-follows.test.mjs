// The finance page counts what is owed as the server does and follows the clinic's money: two
// patients of one name are two patients owing, a discount that settles an invoice in its own
// editor moves the page's Outstanding and the row's status at once, and a discount and a
// payment made on another device move them while the page stays open.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { createBillingDesk } from '../support/finance.mjs';
import { clinicSuite } from '../support/suite.mjs';
import { api, createPatient, seedIssuedInvoices, signIn } from './fixtures.mjs';

let desk;
let invoices;
const suite = clinicSuite({
  owner: { clinicName: 'Smile Dental' },
  setUp: async ({ server, owner }) => {
    const asha = await createPatient(server, owner, 'Asha Rao', '9123456780');
    const namesake = await createPatient(server, owner, 'Asha Rao', '9123456789');
    const kiran = await createPatient(server, owner, 'Kiran Shah', '9123456781');
    invoices = await seedIssuedInvoices(server, owner, [
      {
        clinic_id: owner.clinicId,
        patient_id: asha,
        invoice_number: 'INV-2026-0106',
        total_amount: 1000,
      },
      {
        clinic_id: owner.clinicId,
        patient_id: namesake,
        invoice_number: 'INV-2026-0107',
        total_amount: 750,
        paid: 250,
      },
      {
        clinic_id: owner.clinicId,
        patient_id: kiran,
        invoice_number: 'INV-2026-0108',
        total_amount: 2500,
      },
    ]);
    desk = await createBillingDesk(server, owner);
  },
});

const card = (page, title) =>
  page.getByRole('button').filter({ has: page.getByText(title, { exact: true }) });

test('the Outstanding breakdown counts two patients of one name as two', async () => {
  const page = await signIn(suite.server, suite.browser, desk.email);
  try {
    await page.goto(`${suite.server.url}/finance`);
    await page.getByRole('tab', { name: 'All payments' }).click();
    await card(page, 'Outstanding').getByText('₹4,000').waitFor();
    await card(page, 'Outstanding').click();
    const owed = page.getByRole('dialog', { name: 'Outstanding' });
    await owed.getByText('₹4,000 · 3 patients').waitFor();
    assert.equal(await owed.getByText('Asha Rao').count(), 2);
    await owed.getByRole('button', { name: 'Close' }).click();
  } finally {
    await page.close();
  }
});

test("a discount in the page's own editor moves its Outstanding and the row's status", async () => {
  const page = await signIn(suite.server, suite.browser, desk.email);
  try {
    await page.goto(`${suite.server.url}/finance`);
    await page.getByRole('tab', { name: 'All payments' }).click();
    const row = page.getByRole('table', { name: 'Invoices' }).getByRole('row').filter({
      hasText: 'INV-2026-0108',
    });
    await row.getByText('Pending').waitFor();
    await card(page, 'Paid Invoices').getByText('0', { exact: true }).waitFor();

    await row.getByText('INV-2026-0108').click();
    const editor = page.getByRole('dialog', { name: 'Invoice' });
    await editor.getByText('Invoice #INV-2026-0108').first().waitFor();
    await editor.getByRole('button', { name: '+ Add discount' }).click();
    await editor.getByRole('button', { name: '₹', exact: true }).click();
    await editor.getByPlaceholder('Amount').fill('2500');
    await editor.getByRole('button', { name: 'Apply discount' }).click();
    await editor.getByText('Paid in full').waitFor();

    // The page behind the editor has read its figures and rows again.
    await card(page, 'Outstanding').getByText('₹1,500').waitFor({ state: 'attached' });
    await editor.getByRole('button', { name: 'Close' }).first().click();
    await card(page, 'Outstanding').getByText('₹1,500').waitFor();
    await card(page, 'Paid Invoices').getByText('1', { exact: true }).waitFor();
    await row.getByText('Paid Successfully').waitFor();
  } finally {
    await page.close();
  }
});

test('a discount and a payment made on another device move the open page', async () => {
  const page = await signIn(suite.server, suite.browser, desk.email);
  try {
    await page.goto(`${suite.server.url}/finance`);
    await page.getByRole('tab', { name: 'All payments' }).click();
    await card(page, 'Outstanding').getByText('₹1,500').waitFor();
    const token = suite.owner.token;
    await api(suite.server, 'POST', '/rest/v1/invoice_discounts', {
      token,
      body: {
        invoice_id: invoices[0].id,
        amount: 200,
        discount_amount: 200,
        discount_value: 200,
        value: 200,
        discount_type: 'fixed',
        reason: 'Loyalty',
      },
    });
    await card(page, 'Outstanding').getByText('₹1,300').waitFor({ timeout: 5000 });
    await api(suite.server, 'POST', '/rest/v1/rpc/record_invoice_payment', {
      token,
      body: {
        p_invoice_id: invoices[1].id,
        p_amount: 500,
        p_paid_on: new Date().toISOString().slice(0, 10),
      },
    });
    await card(page, 'Outstanding').getByText('₹800').waitFor({ timeout: 5000 });
    await card(page, 'Paid Invoices').getByText('2', { exact: true }).waitFor();
    await page
      .getByRole('table', { name: 'Invoices' })
      .getByRole('row')
      .filter({ hasText: 'INV-2026-0107' })
      .getByText('Paid Successfully')
      .waitFor();
  } finally {
    await page.close();
  }
});
