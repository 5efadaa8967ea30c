// The front desk's day with the browser in a zone whose date is not the clinic's: two
// invoices, a part payment, a discount that settles one, a payment removed behind the master
// password and a drawer spend; then every collection and outstanding figure of the finance
// page, cards and drill-downs, and the dashboard's "Outstanding" agree with the sums of the
// stored rows.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { downloadedText, launchBrowser } from '../harness/browser.mjs';
import { createBillingDesk } from '../support/finance.mjs';
import { clinicSuite } from '../support/suite.mjs';
import {
  api,
  createPatient,
  seedIssuedInvoices,
  setMasterPassword,
  signIn,
  skipSetupChecklist,
} from './fixtures.mjs';

const MASTER = '604411';
// The clinic's clock is UTC+05:30. A browser twelve hours behind UTC is on the clinic's
// previous day until 17:30 there; one fourteen hours ahead is on its next day from 15:30.
const CLINIC_OFFSET_MS = 330 * 60_000;
const clinicDay = () => new Date(Date.now() + CLINIC_OFFSET_MS).toISOString().slice(0, 10);
const clinicHour = () => new Date(Date.now() + CLINIC_OFFSET_MS).getUTCHours();
const BROWSER_ZONE = clinicHour() < 17 ? 'Etc/GMT+12' : 'Pacific/Kiritimati';

let desk;
const suite = clinicSuite({
  owner: { clinicName: 'Smile Dental' },
  setUp: async ({ server, owner }) => {
    await setMasterPassword(server, owner, MASTER);
    const meera = await createPatient(server, owner, 'Meera Iyer', '9123456780');
    const kiran = await createPatient(server, owner, 'Kiran Shah', '9123456781');
    await seedIssuedInvoices(server, owner, [
      {
        clinic_id: owner.clinicId,
        patient_id: meera,
        invoice_number: 'INV-2026-0101',
        total_amount: 1000,
      },
      {
        clinic_id: owner.clinicId,
        patient_id: kiran,
        invoice_number: 'INV-2026-0102',
        total_amount: 315,
      },
    ]);
    desk = await createBillingDesk(server, owner);
  },
});

const rupees = (value) => `₹${Math.round(value).toLocaleString('en-IN')}`;
const sum = (rows, column) => rows.reduce((total, row) => total + Number(row[column] ?? 0), 0);
const card = (page, title) =>
  page.getByRole('button').filter({ has: page.getByText(title, { exact: true }) });

async function openInvoice(page, number) {
  await page.getByRole('tab', { name: 'All payments' }).click();
  await page.getByRole('table', { name: 'Invoices' }).getByText(number).click();
  const editor = page.getByRole('dialog', { name: 'Invoice' });
  await editor.getByText(`Invoice #${number}`).first().waitFor();
  return editor;
}

async function pay(page, amount) {
  await page.getByRole('button', { name: '+ Record payment' }).click();
  const panel = page.getByRole('dialog', { name: 'Record payment' });
  await panel.getByRole('button', { name: 'Part payment' }).click();
  await panel.getByLabel('Amount Received').fill(String(amount));
  await panel.getByRole('button', { name: 'Record payment' }).click();
  await page.getByText(`Payment recorded. ₹${amount} received.`).first().waitFor();
}

async function drillTotal(page, title) {
  await card(page, title).click();
  const drill = page.getByRole('dialog', { name: title });
  // The total is the header's line, drawn once the server has counted it.
  const total = async (period) => {
    await drill.getByRole('button', { name: period, exact: true }).click();
    await drill.getByRole('button', { name: period, exact: true, pressed: true }).waitFor();
    await drill.locator('h2 + p').first().waitFor();
    return drill.locator('h2 + p').first().textContent();
  };
  const today = await total('Today');
  const all = await total('All time');
  await drill.getByRole('button', { name: 'Close' }).click();
  return { today: today.split(' · ')[0], all: all.split(' · ')[0] };
}

test("the finance page agrees with itself after the desk's day, in another zone", async () => {
  const browser = await launchBrowser({ timezoneId: BROWSER_ZONE });
  try {
    const page = await signIn(suite.server, browser, desk.email);
    const browserDay = await page.evaluate(() => new Date().toLocaleDateString('en-CA'));
    assert.notEqual(browserDay, clinicDay(), 'the browser stands on another day');
    await page.goto(`${suite.server.url}/finance`);

    // Meera pays 400, then 100 that is taken back behind the master password.
    let editor = await openInvoice(page, 'INV-2026-0101');
    await pay(page, 400);
    await pay(page, 100);
    await editor.getByRole('tab', { name: 'Part Payments' }).click();
    const receipts = editor.getByRole('row').filter({ hasText: /RCP-/ });
    await receipts.nth(1).waitFor();
    await receipts.filter({ hasText: '₹100.00' }).getByRole('button', { name: 'Delete' }).click();
    const guard = page.getByRole('dialog', {
      name: 'Remove this payment record? This cannot be undone.',
    });
    await guard.getByLabel('Master password').fill(MASTER);
    await guard.getByRole('button', { name: 'Confirm' }).click();
    await page.getByText('Payment removed.').first().waitFor();
    await editor.getByRole('button', { name: 'Close' }).first().click();

    // Kiran's bill is settled by a discount of all of it.
    editor = await openInvoice(page, 'INV-2026-0102');
    await editor.getByRole('button', { name: '+ Add discount' }).click();
    await editor.getByRole('button', { name: '₹', exact: true }).click();
    await editor.getByPlaceholder('Amount').fill('315');
    await editor.getByRole('button', { name: 'Apply discount' }).click();
    await editor.getByText('Paid in full').waitFor();
    await editor.getByRole('button', { name: 'Close' }).first().click();

    // A spend from the drawer.
    await page.getByRole('tab', { name: 'Petty cash' }).click();
    await page.getByRole('button', { name: 'Record a spend' }).click();
    const spend = page.getByRole('dialog', { name: 'Record a spend' });
    await spend.getByLabel('Amount (₹)', { exact: true }).fill('250');
    await spend.getByLabel('What for', { exact: true }).fill('Gloves');
    await spend.getByRole('button', { name: 'Save' }).click();
    await spend.waitFor({ state: 'detached' });

    const token = { token: suite.owner.token };
    const invoices = await api(
      suite.server,
      'GET',
      '/rest/v1/invoices?select=invoice_number,total_amount,paid_amount,status,invoice_discounts(amount)&order=invoice_number',
      token,
    );
    const ledger = await api(suite.server, 'GET', '/rest/v1/ledger_entries?select=*', token);
    assert.deepEqual(
      invoices.map((row) => [row.invoice_number, Number(row.paid_amount), row.status]),
      [
        ['INV-2026-0101', 400, 'partial'],
        ['INV-2026-0102', 0, 'paid'],
      ],
    );
    const moneyIn = ledger.filter((row) => row.direction === 'in');
    const moneyOut = ledger.filter((row) => row.direction === 'out');
    assert.equal(sum(moneyIn, 'amount'), sum(invoices, 'paid_amount'));
    assert.ok(
      ledger.every((row) => row.entry_date === clinicDay()),
      'every row dated today',
    );
    const due = invoices.reduce(
      (total, row) => total + Number(row.total_amount) - sum(row.invoice_discounts, 'amount'),
      0,
    );
    const outstanding = due - sum(invoices, 'paid_amount');

    // Today's Collection, on the clinic's today.
    await page.getByRole('tab', { name: "Today's Collection" }).click();
    const collected = sum(moneyIn, 'amount');
    await page
      .getByText('Total Collected', { exact: true })
      .locator('..')
      .getByText(`₹${collected.toLocaleString('en-IN')}.00`)
      .waitFor();
    await page
      .getByRole('table', { name: 'Collections' })
      .getByRole('row')
      .filter({ hasText: 'Meera Iyer' })
      .first()
      .waitFor();

    // All payments: the cards and their drill-downs.
    await page.getByRole('tab', { name: 'All payments' }).click();
    await card(page, 'Collected')
      .getByText(rupees(sum(invoices, 'paid_amount')))
      .waitFor();
    await card(page, 'Outstanding').getByText(rupees(outstanding)).waitFor();
    assert.deepEqual(await drillTotal(page, 'Collected'), {
      today: rupees(collected),
      all: rupees(collected),
    });
    await card(page, 'Outstanding').click();
    const owed = page.getByRole('dialog', { name: 'Outstanding' });
    await owed.getByText(rupees(outstanding)).first().waitFor();
    assert.equal(await owed.getByText('Kiran Shah').count(), 0, 'the settled bill owes nothing');
    await owed.getByRole('button', { name: 'Close' }).click();

    // Ledger: money in and out, today and all time.
    await page.getByRole('tab', { name: 'Ledger' }).click();
    assert.deepEqual(await drillTotal(page, 'Money in'), {
      today: rupees(collected),
      all: rupees(collected),
    });
    const spent = sum(moneyOut, 'amount');
    assert.deepEqual(await drillTotal(page, 'Money out'), {
      today: `-${rupees(spent)}`,
      all: `-${rupees(spent)}`,
    });

    // The ledger export's default range holds the day's spend and its payment.
    await page.getByRole('button', { name: 'Export' }).click();
    const [download] = await Promise.all([
      page.waitForEvent('download'),
      page
        .getByRole('dialog', { name: 'Export ledger' })
        .getByRole('button', { name: 'Export CSV' })
        .click(),
    ]);
    const csv = await downloadedText(download);
    assert.ok(csv.includes('"Gloves"'), 'the drawer spend is exported');
    assert.equal(csv.split('\n').length, 1 + ledger.length);

    // The dashboard counts what is owed as the finance page does: the settled bill owes nothing.
    await skipSetupChecklist(page);
    await page.goto(`${suite.server.url}/home`);
    const lock = page.getByRole('form', { name: 'Enter master password' });
    const owedCard = page.getByRole('button', { name: /^Outstanding ₹/ });
    await lock.or(owedCard).first().waitFor();
    if (await lock.count()) {
      await lock.getByLabel('Master password').fill(MASTER);
      await lock.getByRole('button', { name: 'Unlock' }).click();
    }
    await page.getByRole('button', { name: `Outstanding ${rupees(outstanding)}` }).click();
    const sheet = page.getByRole('dialog', { name: 'Outstanding' });
    await sheet.getByText(`${rupees(outstanding)} is owed across 1 invoice.`).waitFor();
    assert.equal(await sheet.getByText('Kiran Shah').count(), 0, 'the settled bill owes nothing');
    await page.close();
  } finally {
    await browser.close();
  }
});
