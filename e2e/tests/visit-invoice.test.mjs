// Completed priced work bills the visit: one invoice per visit, rewritten on every later
// completion under the same number, keeping hand-added lines and what has been paid.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import { patientIdOf, registerAndStartVisit, toast } from '../support/clinical.mjs';
import { todayKey } from '../support/patients.mjs';
import { addToothProcedure, invoiceCount, invoicesOf, planRow } from '../support/visitInvoice.mjs';
import {
  api,
  createOwner,
  createPatient,
  createReceptionist,
  eventually,
  RECEPTIONIST_PRESET,
  signIn,
} from './fixtures.mjs';

let server;
let browser;
let owner;

const BILLED = 'Treatment completed — invoice generated automatically.';

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  owner = await createOwner(server);
  await api(server, 'POST', '/rest/v1/procedures', {
    token: owner.token,
    body: { clinic_id: owner.clinicId, name: 'Composite Filling', price: 1200 },
  });
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

const number = (sequence) => `INV-${new Date().getFullYear()}-${String(sequence).padStart(4, '0')}`;

async function complete(page, workspace, tooth) {
  await planRow(workspace, tooth).getByRole('checkbox').check();
  await toast(page, BILLED);
}

/** The patient's invoices once the first has this total and this many lines. */
function billedAs(patientId, total, lines) {
  return eventually(async () => {
    const invoices = await invoicesOf(server, owner, patientId);
    const [first] = invoices;
    return first && Number(first.total_amount) === total && first.items.length === lines
      ? invoices
      : null;
  }, `an invoice of ${total} with ${lines} lines`);
}

test('completed work bills the visit once, keeping hand lines and payments', async () => {
  const page = await signIn(server, browser, owner.email);
  const workspace = await registerAndStartVisit(server, page, 'Kavya Menon', '9123456700');
  const patientId = await patientIdOf(server, owner, 'Kavya Menon');

  await addToothProcedure(page, workspace, '16', 'compo', 'Composite Filling');
  await workspace.getByRole('heading', { name: 'Treatment Plan' }).waitFor();
  await planRow(workspace, '16')
    .getByRole('button', { name: /^More of/ })
    .click();
  await workspace.getByText('1 procedure · ₹2,400').waitFor();
  assert.equal((await invoicesOf(server, owner, patientId)).length, 0);

  await complete(page, workspace, '16');
  let [invoice, ...others] = await billedAs(patientId, 2400, 1);
  assert.equal(others.length, 0);
  assert.equal(invoice.status, 'pending');
  assert.equal(Number(invoice.total_amount), 2400);
  assert.equal(invoice.invoice_number, number(1));
  assert.ok(invoice.case_paper_id);
  assert.deepEqual(
    invoice.items.map((line) => [line.description, Number(line.qty), Number(line.unit_price)]),
    [['Composite Filling — #16 (UR 1st Molar)', 2, 1200]],
  );
  await workspace.getByRole('button', { name: 'View Invoice' }).waitFor();

  // Someone adds a line by hand; a second completion rewrites the plan's lines around it.
  await api(server, 'POST', '/rest/v1/invoice_items', {
    token: owner.token,
    body: {
      invoice_id: invoice.id,
      description: 'X-Ray',
      qty: 1,
      unit_price: 500,
      item_type: 'custom',
    },
  });
  await addToothProcedure(page, workspace, '26', 'compo', 'Composite Filling');
  await complete(page, workspace, '26');
  [invoice, ...others] = await billedAs(patientId, 2400 + 1200 + 500, 3);
  assert.equal(others.length, 0);
  assert.equal(invoice.invoice_number, number(1));
  assert.equal(Number(invoice.total_amount), 2400 + 1200 + 500);
  assert.deepEqual(invoice.items.map((line) => line.description).sort(), [
    'Composite Filling — #16 (UR 1st Molar)',
    'Composite Filling — #26 (UL 1st Molar)',
    'X-Ray',
  ]);

  // Paid in full, then more work is completed: the invoice owes again.
  const paid = await api(server, 'POST', '/rest/v1/rpc/record_invoice_payment', {
    token: owner.token,
    body: {
      p_invoice_id: invoice.id,
      p_amount: 4100,
      p_payment_method: 'Cash',
      p_paid_on: todayKey(),
      p_note: null,
    },
  });
  assert.equal(paid.status, 'paid');
  await addToothProcedure(page, workspace, '36', 'compo', 'Composite Filling');
  await complete(page, workspace, '36');
  [invoice] = await billedAs(patientId, 5300, 4);
  assert.equal(Number(invoice.total_amount), 5300);
  assert.equal(Number(invoice.paid_amount), 4100);
  assert.equal(invoice.status, 'partial');

  // "View Invoice" writes the plan again and opens that invoice in the editor.
  await workspace.getByRole('button', { name: 'View Invoice' }).click();
  await page
    .getByText(`Invoice #${number(1)}`)
    .first()
    .waitFor();
  const invoices = await invoicesOf(server, owner, patientId);
  assert.equal(invoices.length, 1);
  assert.equal(invoices[0].items.length, 4);
  await page.close();
});

test('a number already taken makes the writer take the one after', async () => {
  const other = await createPatient(server, owner, 'Number Holder', '9123456701');
  const count = await invoiceCount(server, owner);
  // Seeding one invoice raises the count by one: the writer will try count + 2, which this is.
  await api(server, 'POST', '/rest/v1/invoices', {
    token: owner.token,
    body: {
      clinic_id: owner.clinicId,
      patient_id: other,
      invoice_number: number(count + 2),
      status: 'pending',
    },
  });

  const page = await signIn(server, browser, owner.email);
  const workspace = await registerAndStartVisit(server, page, 'Ravi Shah', '9123456702');
  await addToothProcedure(page, workspace, '16', 'compo', 'Composite Filling');
  await complete(page, workspace, '16');
  const [invoice] = await invoicesOf(server, owner, await patientIdOf(server, owner, 'Ravi Shah'));
  assert.equal(invoice.invoice_number, number(count + 3));
  await page.close();
});

test('"Draft" writes the notes from the record and "Undo" puts them back', async () => {
  const page = await signIn(server, browser, owner.email);
  const workspace = await registerAndStartVisit(server, page, 'Notes Draft', '9123456703');
  await addToothProcedure(page, workspace, '16', 'compo', 'Composite Filling');
  const notes = workspace.getByRole('textbox', { name: 'Clinical Notes' });
  await notes.fill('Typed by hand');

  await workspace.getByRole('button', { name: 'Draft' }).click();
  const draft = await notes.inputValue();
  assert.match(draft, /^Visit of \d{1,2} \w+ \d{4}, relating to tooth 16\./);
  assert.match(draft, /Composite Filling of tooth 16 is recorded with a status of planned\./);
  assert.match(draft, /No date or arrangements for a next visit were specified\.$/);
  await workspace.getByText(/^This is a draft written from the record\./).waitFor();

  await workspace.getByRole('button', { name: 'Undo' }).click();
  assert.equal(await notes.inputValue(), 'Typed by hand');
  assert.equal(await workspace.getByRole('button', { name: 'Undo' }).count(), 0);
  assert.equal(await workspace.getByText(/^This is a draft written from the record\./).count(), 0);
  await page.close();
});

test('a member without the finance write right keeps the visit and is told the invoice failed', async () => {
  // Patients rights to run the case paper, finance read only.
  const member = await createReceptionist(server, owner, {
    name: 'Nisha Rao',
    emailPrefix: 'clinician',
    letters: { ...RECEPTIONIST_PRESET, finance: 'R' },
  });
  const page = await signIn(server, browser, member.email);
  const workspace = await registerAndStartVisit(server, page, 'Unbilled Visit', '9123456704');
  const patientId = await patientIdOf(server, owner, 'Unbilled Visit');
  await addToothProcedure(page, workspace, '16', 'compo', 'Composite Filling');
  await planRow(workspace, '16').getByRole('checkbox').check();
  await toast(page, 'Could not create invoice: You do not have permission to do this.');
  // The visit and its completed work are stored; no money row is.
  const [visit] = await eventually(async () => {
    const papers = await api(
      server,
      'GET',
      `/rest/v1/case_papers?select=id,dental_chart&patient_id=eq.${patientId}`,
      { token: owner.token },
    );
    return papers.length ? papers : null;
  }, 'the saved visit');
  assert.match(JSON.stringify(visit.dental_chart), /Composite Filling/);
  assert.equal((await invoicesOf(server, owner, patientId)).length, 0);
  await page.close();
});
