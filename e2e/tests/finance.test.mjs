// Billing at the front desk against the real server: a draft from a quick add and a custom
// line with 10 % off, finalised, collected in two parts with receipts, a receipt sent, the
// invoice printed, a payment removed behind the master password (its cash-book row with it),
// and the finance page's collections, ledger and CSV agreeing with what was recorded.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { downloadedText, launchBrowser } from '../harness/browser.mjs';
import { createBillingDesk, keepPrints } from '../support/finance.mjs';
import { clinicSuite } from '../support/suite.mjs';
import { whatsappMessages } from '../support/whatsapp.mjs';
import { api, createPatient, eventually, setMasterPassword, signIn } from './fixtures.mjs';

const MASTER = '603817';

let desk;

const suite = clinicSuite({
  owner: { clinicName: 'Smile Dental' },
  setUp: async ({ server, owner }) => {
    await setMasterPassword(server, owner, MASTER);
    await api(server, 'POST', '/rest/v1/procedures', {
      token: owner.token,
      body: { clinic_id: owner.clinicId, name: 'Consultation', price: 500 },
    });
    await createPatient(server, owner, 'Meera Iyer', '9123456780');
    desk = await createBillingDesk(server, owner);
  },
});

const toast = (page, text) => page.getByText(text, { exact: false }).first().waitFor();

test('a receptionist bills a visit, collects it in two parts and the finance page agrees', async () => {
  const year = new Date().getFullYear();
  const page = await signIn(suite.server, suite.browser, desk.email);
  await keepPrints(page);
  await page.goto(`${suite.server.url}/finance`);
  await page.getByRole('tab', { name: "Today's Collection" }).waitFor();
  await page.getByText('No payments collected today').waitFor();

  // Draft: the patient, a quick add, a custom line and 10 % off.
  await page.getByRole('button', { name: 'Add Transaction' }).click();
  const editor = page.getByRole('dialog', { name: 'Invoice' });
  await editor.getByPlaceholder('Search by name or phone...').fill('meera');
  await editor.getByRole('button', { name: /Meera Iyer/ }).click();
  await editor.getByRole('button', { name: 'Create Draft Invoice' }).click();
  await editor.getByText(`Invoice #INV-${year}-0001`).waitFor();
  await editor.getByRole('button', { name: '+ Consultation (₹500.00)' }).click();
  await editor.getByRole('cell', { name: 'Consultation' }).waitFor();
  // A typed treatment is offered from the price list; picking it fills its price.
  await editor.getByPlaceholder('Search treatments...').fill('consul');
  await editor.getByRole('option', { name: /Consultation/ }).click();
  assert.equal(await editor.getByLabel('Unit price').inputValue(), '500');
  await editor.getByRole('button', { name: 'custom', exact: true }).click();
  assert.equal(await editor.getByPlaceholder('Description').inputValue(), '');
  await editor.getByPlaceholder('Description').fill('Scaling, "deep" =clean');
  await editor.getByLabel('Unit price').fill('700');
  await editor.getByRole('button', { name: '+ Add item' }).click();
  await editor.getByRole('cell', { name: 'Scaling, "deep" =clean' }).waitFor();
  await editor.getByRole('button', { name: '-₹0.00' }).click();
  await editor.getByRole('button', { name: '%', exact: true }).click();
  await editor.getByLabel('Discount').fill('10');
  await editor.getByRole('button', { name: 'Apply' }).click();
  await editor.getByText('₹1,080.00').first().waitFor();
  await page.getByRole('button', { name: 'Generate final invoice' }).click();
  await page.getByRole('button', { name: '+ Record payment' }).waitFor();

  // A part payment, then the rest.
  await page.getByRole('button', { name: '+ Record payment' }).click();
  const panel = page.getByRole('dialog', { name: 'Record payment' });
  await panel.getByRole('button', { name: 'Part payment' }).click();
  await panel.getByLabel('Amount Received').fill('500');
  await panel.getByRole('button', { name: 'Record payment' }).click();
  await toast(page, 'Payment recorded. ₹500 received.');
  await page.getByRole('button', { name: 'Mark as paid' }).click();
  await panel.getByRole('button', { name: 'Record payment' }).click();
  await toast(page, 'Payment recorded. ₹580 received.');
  await editor.getByText('Paid in full').waitFor();

  await editor.getByRole('tab', { name: 'Part Payments' }).click();
  const receipt = (number) => editor.getByRole('row').filter({ hasText: number });
  await receipt(`RCP-${year}-0001`).waitFor();
  await receipt(`RCP-${year}-0002`).waitFor();

  // The receipt goes out through the clinic's provider (the stand-in's log).
  await receipt(`RCP-${year}-0002`).getByRole('button', { name: 'Send on WhatsApp' }).click();
  await toast(page, 'Receipt sent via WhatsApp.');
  const [sent] = await eventually(
    async () => (await whatsappMessages(suite.server, 'receipt_notification')).slice(-1),
    'the receipt message',
  ).then((list) => list);
  assert.equal(sent.variables.receipt_number, `RCP-${year}-0002`);
  assert.equal(sent.variables.invoice_number, `INV-${year}-0001`);
  assert.equal(sent.variables.amount, '₹580.00');

  // The printed invoice carries its number and its total.
  await editor.getByRole('button', { name: 'Print' }).click();
  const printed = await eventually(
    () => page.evaluate(() => window.keptPrints.at(-1)),
    'the printed invoice',
  );
  assert.match(printed, new RegExp(`INV-${year}-0001`));
  assert.match(printed, /1,080\.00/);

  // Removing the first payment needs the master password; its cash-book row goes with it.
  await receipt(`RCP-${year}-0001`).getByRole('button', { name: 'Delete' }).click();
  const guard = page.getByRole('dialog', {
    name: 'Remove this payment record? This cannot be undone.',
  });
  await guard.getByLabel('Master password').fill(MASTER);
  await guard.getByRole('button', { name: 'Confirm' }).click();
  await toast(page, 'Payment removed.');
  await receipt(`RCP-${year}-0002`).waitFor({ state: 'detached' });
  const [invoice] = await api(
    suite.server,
    'GET',
    '/rest/v1/invoices?select=paid_amount,status,total_amount',
    { token: suite.owner.token },
  );
  assert.deepEqual(
    [Number(invoice.total_amount), Number(invoice.paid_amount), invoice.status],
    [1080, 580, 'partial'],
  );
  await editor.getByRole('button', { name: 'Close' }).first().click();

  // Today's Collection counts the payment that stands.
  await page.getByRole('tab', { name: "Today's Collection" }).click();
  const collections = page.getByRole('table', { name: 'Collections' });
  await collections.getByRole('row').filter({ hasText: '₹580.00' }).waitFor();
  assert.equal(await collections.getByRole('row').filter({ hasText: '₹500.00' }).count(), 0);

  // All payments: the invoice, partly paid; the Outstanding breakdown names who owes.
  await page.getByRole('tab', { name: 'All payments' }).click();
  await page.getByRole('table', { name: 'Invoices' }).getByText(`INV-${year}-0001`).waitFor();
  await page.getByRole('button', { name: /Outstanding/ }).click();
  const drill = page.getByRole('dialog', { name: 'Outstanding' });
  await drill.getByText('Meera Iyer').waitFor();
  await drill.getByText('₹500').first().waitFor();
  await drill.getByRole('button', { name: 'Close' }).click();

  // The ledger and its CSV hold the payment that stands.
  await page.getByRole('tab', { name: 'Ledger' }).click();
  const ledger = page.getByRole('table', { name: 'Ledger' });
  await ledger.getByRole('row').filter({ hasText: 'Meera Iyer' }).first().waitFor();
  assert.equal(await ledger.getByRole('row').filter({ hasText: 'Meera Iyer' }).count(), 1);
  await page.getByRole('button', { name: 'Export' }).click();
  const exportDialog = page.getByRole('dialog', { name: 'Export ledger' });
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    exportDialog.getByRole('button', { name: 'Export CSV' }).click(),
  ]);
  assert.match(
    download.suggestedFilename(),
    /^ledger_\d{4}-\d{2}-\d{2}_to_\d{4}-\d{2}-\d{2}\.csv$/,
  );
  const csv = await downloadedText(download);
  const lines = csv.split('\n');
  assert.equal(lines[0], '"Date","Entity","Description","Category","Direction","Amount","Method"');
  assert.equal(lines.filter((line) => line.includes(`"Payment for INV-${year}-0001"`)).length, 1);
  assert.ok(lines.some((line) => line.endsWith('"in","580","Cash"')));
  assert.ok(!csv.endsWith('\n'));
  await toast(page, 'Export ready — check your downloads.');
  await page.close();
});

test('two screens paying one balance at once: one payment lands, the other is refused', async () => {
  const patientId = await createPatient(suite.server, suite.owner, 'Kiran Shah', '9988776655');
  const [invoice] = await api(suite.server, 'POST', '/rest/v1/invoices?select=id', {
    token: suite.owner.token,
    prefer: 'return=representation',
    body: {
      clinic_id: suite.owner.clinicId,
      patient_id: patientId,
      invoice_number: 'INV-2026-0900',
      total_amount: 1000,
      status: 'pending',
    },
  });
  const second = await launchBrowser();
  try {
    const pages = [
      await signIn(suite.server, suite.browser, desk.email),
      await signIn(suite.server, second, suite.owner.email),
    ];
    const panels = [];
    for (const page of pages) {
      await page.goto(`${suite.server.url}/finance`);
      await page.getByRole('tab', { name: 'All payments' }).click();
      await page.getByRole('table', { name: 'Invoices' }).getByText('INV-2026-0900').click();
      await page.getByRole('button', { name: 'Mark as paid' }).click();
      panels.push(page.getByRole('dialog', { name: 'Record payment' }));
    }
    await Promise.all(
      panels.map((panel) => panel.getByRole('button', { name: 'Record payment' }).click()),
    );
    const outcomes = await Promise.all(
      pages.map((page) =>
        Promise.race([
          page
            .getByText('Payment recorded. ₹1000 received.')
            .waitFor()
            .then(() => 'recorded'),
          page
            .getByText('Could not record payment: Payment cannot exceed the balance due.')
            .waitFor()
            .then(() => 'refused'),
        ]),
      ),
    );
    assert.deepEqual([...outcomes].sort(), ['recorded', 'refused']);
    // The refused screen keeps its panel open with what was entered.
    await panels[outcomes.indexOf('refused')].waitFor();
    const [stored] = await api(
      suite.server,
      'GET',
      `/rest/v1/invoices?select=paid_amount,status&id=eq.${invoice.id}`,
      { token: suite.owner.token },
    );
    assert.deepEqual([Number(stored.paid_amount), stored.status], [1000, 'paid']);
    const ledger = await api(
      suite.server,
      'GET',
      `/rest/v1/ledger_entries?select=amount&invoice_id=eq.${invoice.id}`,
      { token: suite.owner.token },
    );
    assert.equal(ledger.length, 1);
  } finally {
    await second.close();
  }
});
