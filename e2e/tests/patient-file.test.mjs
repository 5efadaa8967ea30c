// One patient's file against the real server: the six tabs, deletes behind the master
// password, X-ray and document uploads (a refused file writes no row), a consent form sent
// through the log provider, a bill that falls back to the chat, the printed file and the
// payment that opens on the oldest unpaid bill.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { workspaceOf } from '../support/clinical.mjs';
import { capturePrints, printedCount, printedPage } from '../support/documents.mjs';
import {
  insertRows,
  openedAddresses,
  patientRows,
  recordNewTabs,
  switchOffEvent,
} from '../support/patientFile.mjs';
import { signaturePng } from '../support/printing.mjs';
import { clinicSuite } from '../support/suite.mjs';
import { whatsappMessages } from '../support/whatsapp.mjs';
import {
  createPatient,
  eventually,
  seedIssuedInvoices,
  setMasterPassword,
  signIn,
} from './fixtures.mjs';

const MASTER = '482913';
const NAME = 'Ravi <b>&</b> Kumar';
const PHONE = '9123456780';

let patientId;
let page;

const suite = clinicSuite({
  owner: { clinicName: 'Smile & Co <Dental>' },
  setUp: async ({ server, browser, owner }) => {
    await capturePrints(browser.context);
    await recordNewTabs(browser.context);
    await setMasterPassword(server, owner, MASTER);
    patientId = await createPatient(server, owner, NAME, PHONE);
    await insertRows(server, owner, 'case_papers', [
      {
        patient_id: patientId,
        visit_number: 1,
        chief_complaints: ['Toothache'],
        created_at: '2025-01-05T09:00:00Z',
      },
      {
        patient_id: patientId,
        visit_number: 2,
        chief_complaints: ['Sensitivity'],
        created_at: '2025-02-05T09:00:00Z',
        dental_chart: {
          16: { toothLabel: '16', toothName: 'Upper Right First Molar', procedure: 'Root Canal' },
        },
      },
    ]);
    await seedIssuedInvoices(server, owner, [
      {
        clinic_id: owner.clinicId,
        patient_id: patientId,
        invoice_number: 'INV-2025-0001',
        total_amount: 1500,
        paid: 500,
        created_at: '2025-01-10T10:00:00Z',
      },
      {
        clinic_id: owner.clinicId,
        patient_id: patientId,
        invoice_number: 'INV-2025-0002',
        total_amount: 800,
        created_at: '2025-03-10T10:00:00Z',
      },
    ]);
    // No appointment: the printed file still lists it.
    await insertRows(server, owner, 'prescriptions', [
      {
        clinic_id: owner.clinicId,
        patient_id: patientId,
        medications: [{ medicine: 'Amoxicillin 500', dose: '1-0-1', duration: '5 days' }],
        created_at: '2025-02-05T09:30:00Z',
      },
    ]);
    await insertRows(server, owner, 'consent_templates', [
      {
        clinic_id: owner.clinicId,
        name: 'Extraction consent',
        content: '<p>Agreed.</p>',
        is_active: true,
      },
    ]);
    page = await signIn(server, browser, owner.email);
    await page.goto(`${server.url}/patients/${patientId}`);
    await page.getByRole('heading', { name: NAME }).waitFor();
  },
});

const tab = (name) => page.getByRole('tab', { name, exact: true });

test('walks the six tabs of the file', async () => {
  await page.getByRole('region', { name: 'Dental Chart' }).waitFor();
  await page.getByText('1 tooth marked.', { exact: false }).waitFor();
  await tab('Case Papers').click();
  await page.getByRole('heading', { name: 'Clinical Case Papers' }).waitFor();
  await page.getByText('Sensitivity').first().waitFor();
  await tab('Visits').click();
  await page.getByRole('region', { name: 'Visit Summary' }).getByText('2 visits').waitFor();
  await tab('Billing').click();
  await page.getByRole('cell', { name: 'INV-2025-0002' }).waitFor();
  await tab('Imaging').click();
  await page.getByText('No imaging yet').waitFor();
  await tab('Documents').click();
  await page.getByText('Amoxicillin 500').waitFor();
  await page.getByRole('button', { name: 'All Documents (3)' }).waitFor();
});

test('a written prescription opens in the prescription dialog', async () => {
  await tab('Overview').click();
  await page
    .getByRole('region', { name: 'Prescriptions' })
    .getByRole('button', { name: /Amoxicillin 500/ })
    .click();
  const dialog = page.getByRole('dialog', { name: 'Prescription' });
  await dialog.getByText('Amoxicillin 500').first().waitFor();
  await dialog.getByRole('button', { name: 'Close' }).first().click();
  await dialog.waitFor({ state: 'detached' });
});

test('"Record payment" opens the editor on the oldest bill with a balance', async () => {
  await tab('Billing').click();
  await page
    .getByRole('region', { name: 'Payment Summary' })
    .getByRole('button', { name: 'Record payment' })
    .click();
  const payment = page.getByRole('dialog', { name: 'Record payment' });
  await payment.waitFor();
  const editor = page.getByRole('dialog').filter({ hasText: 'INV-2025-0001' }).first();
  await editor.waitFor();
  await payment.getByRole('button', { name: 'Cancel' }).click();
  await page.getByRole('button', { name: 'Close', exact: true }).first().click();
  await payment.waitFor({ state: 'detached' });
  await page.getByRole('region', { name: 'Payment Summary' }).waitFor();
});

async function passMasterPassword(dialog, confirmLabel) {
  const field = dialog.getByLabel('Master password');
  await field.fill('111111');
  await dialog.getByRole('button', { name: confirmLabel }).click();
  await dialog.getByText('Incorrect master password.').waitFor();
  await field.fill(MASTER);
  await dialog.getByRole('button', { name: confirmLabel }).click();
}

test('a case paper and an invoice go only with the master password', async () => {
  await tab('Case Papers').click();
  const card = page.getByRole('listitem').filter({ hasText: 'Visit #2' });
  await card.getByRole('button', { name: 'Delete case paper' }).click();
  await passMasterPassword(
    page.getByRole('dialog', { name: 'Delete this case paper?' }),
    'Delete case paper',
  );
  await page.getByText('Case paper deleted.').waitFor();
  const papers = await patientRows(suite.server, suite.owner, 'case_papers', patientId);
  assert.deepEqual(
    papers.map((p) => p.visit_number),
    [1],
  );

  await tab('Documents').click();
  const row = page.getByRole('listitem').filter({ hasText: 'INV-2025-0002' });
  await row.getByRole('button', { name: 'Delete' }).click();
  await passMasterPassword(
    page.getByRole('dialog', { name: 'Delete this invoice?' }),
    'Delete invoice',
  );
  await page.getByText('Invoice deleted.').waitFor();
  const invoices = await patientRows(suite.server, suite.owner, 'invoices', patientId);
  assert.deepEqual(
    invoices.map((i) => i.invoice_number),
    ['INV-2025-0001'],
  );
});

test('"New Case Paper" opens the next visit number and its save reads the list again', async () => {
  await tab('Case Papers').click();
  await page.getByText('Toothache').first().waitFor();
  await page.getByRole('button', { name: 'New Case Paper' }).click();
  const workspace = await workspaceOf(page);
  assert.match(await workspace.getAttribute('aria-label'), /^Visit #2/);
  await workspace.getByRole('textbox', { name: 'Clinical Notes' }).fill('Recall in six months');
  await workspace.getByRole('button', { name: 'Save', exact: true }).click();
  await page.getByText('Clinical records saved successfully!').first().waitFor();
  await workspace.getByRole('button', { name: 'Close' }).click();
  await workspace.waitFor({ state: 'detached' });
  // Back on the profile, the list was read again and holds the saved visit.
  await page.getByRole('listitem').filter({ hasText: 'Visit #2' }).waitFor();
});

test('an X-ray uploads to a tile; a refused file shows the message and writes no row', async () => {
  await tab('Imaging').click();
  await page.getByLabel('Upload imaging file').setInputFiles({
    name: 'bitewing left.png',
    mimeType: 'image/png',
    buffer: signaturePng(),
  });
  await page.getByText('File uploaded successfully!').waitFor();
  await page.getByRole('img', { name: 'Clinical file' }).waitFor();
  const [xray] = await patientRows(suite.server, suite.owner, 'patient_xrays', patientId);
  assert.equal(xray.category, 'IOPA');
  assert.match(xray.file_url, /\/storage\/v1\/object\/public\/xrays\/\d+-[0-9a-z]{20,}\.png$/);

  await page.getByLabel('Upload imaging file').setInputFiles({
    name: 'drawing.svg',
    mimeType: 'image/svg+xml',
    buffer: Buffer.from('<svg xmlns="http://www.w3.org/2000/svg"/>'),
  });
  await page.getByText('Could not upload file. Please try again.').waitFor();
  assert.equal(
    (await patientRows(suite.server, suite.owner, 'patient_xrays', patientId)).length,
    1,
  );
});

test('a document uploads and is removed again', async () => {
  await tab('Documents').click();
  await page.getByLabel('Upload document file').setInputFiles({
    name: 'referral.pdf',
    mimeType: 'application/pdf',
    buffer: Buffer.from('%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n'),
  });
  await page.getByText('Document uploaded successfully!').waitFor();
  const row = page.getByRole('listitem').filter({ hasText: 'referral.pdf' });
  await row.waitFor();
  await row.getByRole('button', { name: 'Delete' }).click();
  await page.getByRole('alertdialog').getByRole('button', { name: 'Delete' }).click();
  await page.getByText('Document removed.').waitFor();
  assert.equal(
    (await patientRows(suite.server, suite.owner, 'patient_documents', patientId)).length,
    0,
  );
});

test('a consent form goes through the log provider and waits for its signature', async () => {
  await page.getByRole('button', { name: 'WhatsApp' }).click();
  await page.getByRole('menuitem', { name: /Send a consent form/ }).click();
  const sheet = page.getByRole('dialog', { name: 'Send a consent form' });
  await sheet.getByRole('button', { name: 'Send' }).click();
  await page.getByText('Consent link sent via WhatsApp.').waitFor();
  const [message] = await eventually(async () => {
    const found = await whatsappMessages(suite.server, 'consent_form_notification');
    return found.length ? found : null;
  }, 'the consent message');
  assert.equal(message.to, `91${PHONE}`);
  assert.match(message.variables.consent_form_link, /\/consent\/[0-9a-f]{32}$/);
  await tab('Documents').click();
  await page
    .getByRole('listitem')
    .filter({ hasText: 'Extraction consent' })
    .getByText('Sent — awaiting signature')
    .waitFor();
});

test('with invoice_sent switched off a bill opens the chat', async () => {
  await switchOffEvent(suite.server, suite.owner, 'invoice_sent');
  await page.getByRole('button', { name: 'WhatsApp' }).click();
  await page.getByRole('menuitem', { name: /Send a bill/ }).click();
  await page
    .getByRole('dialog', { name: 'Send a bill' })
    .getByRole('button', { name: 'Send' })
    .click();
  await page.getByText('Opening WhatsApp to send the bill.').waitFor();
  const opened = await openedAddresses(page);
  const chat = new URL(opened.at(-1));
  assert.equal(chat.pathname, `/91${PHONE}`);
  assert.equal(
    chat.searchParams.get('text'),
    `Hi ${NAME}, here's your bill INV-2025-0001: ₹1,500 total, ₹1,000 due.`,
  );
});

test('the printed file escapes the names and lists the prescription without a visit', async () => {
  const before = await printedCount(page);
  await page.getByRole('button', { name: 'More actions' }).click();
  await page.getByRole('menuitem', { name: /Print patient file/ }).click();
  const html = await printedPage(page, before + 1);
  assert.ok(html.includes('Ravi &lt;b&gt;&amp;&lt;/b&gt; Kumar'));
  assert.ok(!html.includes('<b>&amp;</b>'));
  assert.ok(html.includes('SMILE &amp; CO &lt;DENTAL&gt;'));
  assert.ok(html.includes('Amoxicillin 500'));
  assert.ok(html.includes('No visits on file.') === false);
});
