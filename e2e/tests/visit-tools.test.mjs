// From a visit, a doctor writes, prints and sends a prescription, orders lab work that is
// booked in the cash book, and keeps the visit's scans.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { patientIdOf, registerAndStartVisit, toast } from '../support/clinical.mjs';
import { capturePrints, printedCount, printedPage } from '../support/documents.mjs';
import { fileOf, PNG_BYTES } from '../support/settings.mjs';
import { clickSaving, pdfOfSize, tinyPdf } from '../support/visitTools.mjs';
import { clinicSuite } from '../support/suite.mjs';
import { answerChatPages, chatAddressOpenedBy, whatsappMessages } from '../support/whatsapp.mjs';
import { api, signIn } from './fixtures.mjs';

const suite = clinicSuite({
  setUp: async ({ server, browser, owner }) => {
    await capturePrints(browser.context);
    await answerChatPages(browser.context);
    await api(server, 'POST', '/rest/v1/medication_pricing', {
      token: owner.token,
      body: {
        clinic_id: owner.clinicId,
        name: 'Amoxicillin 500mg',
        category: 'Antibiotic',
        dosage: '1-1-1',
        duration: '5 days',
        notes: 'Finish the full course',
      },
    });
    await api(server, 'POST', '/rest/v1/lab_partners', {
      token: owner.token,
      body: { clinic_id: owner.clinicId, name: 'Crown Works Lab' },
    });
  },
});

const rows = (route) => api(suite.server, 'GET', `/rest/v1/${route}`, { token: suite.owner.token });

test('a prescription links a new appointment, is saved, printed and sent on WhatsApp', async () => {
  const page = await signIn(suite.server, suite.browser, suite.owner.email);
  const workspace = await registerAndStartVisit(suite.server, page, 'Kiran Shah', '9123456780');
  const patientId = await patientIdOf(suite.server, suite.owner, 'Kiran Shah');
  assert.deepEqual(await rows(`appointments?select=id&patient_id=eq.${patientId}`), []);

  await clickSaving(page, workspace.getByRole('button', { name: 'Prescription', exact: true }));
  const sheet = page.getByRole('dialog', { name: 'New Prescription' });
  await sheet.getByRole('textbox', { name: 'Medicine 1' }).fill('amox');
  await sheet.getByRole('option', { name: /Amoxicillin 500mg/ }).dispatchEvent('mousedown');
  assert.equal(await sheet.getByLabel('Dose 1').inputValue(), '1-1-1');
  assert.equal(
    await sheet.getByLabel('General Instructions').inputValue(),
    'Amoxicillin 500mg: Finish the full course',
  );
  await sheet.getByRole('button', { name: 'Save Prescription' }).click();
  await toast(page, 'Prescription saved.');
  await sheet.waitFor({ state: 'detached' });

  const [appointment] = await rows(`appointments?select=id,status&patient_id=eq.${patientId}`);
  assert.equal(appointment.status, 'completed');
  const [stored] = await rows(`prescriptions?select=*&patient_id=eq.${patientId}`);
  assert.equal(stored.appointment_id, appointment.id);
  assert.ok(stored.case_paper_id);
  assert.deepEqual(stored.medications, [
    {
      medicine: 'Amoxicillin 500mg',
      dose: '1-1-1',
      duration: '5 days',
      instructions: 'After Food',
    },
  ]);
  await workspace.getByRole('tab', { name: 'Prescriptions' }).click();
  await workspace.getByText('Amoxicillin 500mg').waitFor();

  // The visit's prescription opens again on its paper.
  await workspace.getByRole('button', { name: 'Prescription', exact: true }).click();
  const saved = page.getByRole('dialog', { name: 'Prescription', exact: true });
  await saved.locator('.clinic-paper').getByText('Amoxicillin 500mg', { exact: true }).waitFor();
  const before = await printedCount(page);
  await saved.getByRole('button', { name: 'Print' }).click();
  const html = await printedPage(page, before + 1);
  assert.match(html, /Amoxicillin 500mg/);
  assert.match(html, /Kiran Shah/);

  await saved.getByRole('button', { name: 'WhatsApp' }).click();
  await toast(page, 'Prescription sent via WhatsApp.');
  const [message] = await whatsappMessages(suite.server, 'prescription_sent');
  assert.equal(message.to, '919123456780');
  assert.equal(message.variables.patient_name, 'Kiran Shah');
  assert.equal(message.variables.clinic_name, 'Smile Dental');

  // Switched off, the message is not sent and the chat link opens instead.
  await api(suite.server, 'POST', '/rest/v1/notification_preferences', {
    token: suite.owner.token,
    body: {
      clinic_id: suite.owner.clinicId,
      event_key: 'prescription_sent',
      whatsapp_enabled: false,
      email_enabled: false,
    },
  });
  const url = await chatAddressOpenedBy(
    suite.browser.context,
    saved.getByRole('button', { name: 'WhatsApp' }),
  );
  assert.equal(url.pathname, '/919123456780');
  assert.equal(
    url.searchParams.get('text'),
    'Hi Kiran Shah, here is your prescription: Amoxicillin 500mg.',
  );
  await toast(page, 'WhatsApp opened — attach the downloaded PDF, then hit send.');
  assert.equal((await whatsappMessages(suite.server, 'prescription_sent')).length, 1);
  await page.close();
});

test('a lab order with a cost shows on the visit and in the cash book', async () => {
  const page = await signIn(suite.server, suite.browser, suite.owner.email);
  const workspace = await registerAndStartVisit(suite.server, page, 'Lata Menon', '9123456781');
  await workspace.getByRole('button', { name: '+ New Order' }).click();
  const form = page.getByRole('dialog', { name: 'New Lab Order' });
  await form.getByText('Lata Menon').waitFor();
  await form.getByLabel('Lab Vendor').selectOption('Crown Works Lab');
  await form.getByLabel('Work Type').fill('Zirconia Crown');
  await form.getByLabel('Lab Cost (₹)').fill('-5');
  await form.getByRole('button', { name: 'Create Order' }).click();
  await toast(page, 'Please enter a lab cost of 0 or more.');
  await form.getByLabel('Lab Cost (₹)').fill('2500');
  await form.getByRole('button', { name: 'Create Order' }).click();
  await toast(page, 'Lab order created successfully.');
  await form.waitFor({ state: 'detached' });
  await workspace.getByText('Zirconia Crown').waitFor();
  await workspace.getByText('SENT', { exact: true }).waitFor();

  const patientId = await patientIdOf(suite.server, suite.owner, 'Lata Menon');
  const orders = await rows(
    `lab_orders?select=cost,lab_name,case_paper_id&patient_id=eq.${patientId}`,
  );
  assert.equal(orders.length, 1);
  assert.equal(Number(orders[0].cost), 2500);
  assert.equal(orders[0].case_paper_id, null, 'made before the first save');

  await page.goto(`${suite.server.url}/finance`);
  await page.getByRole('tab', { name: 'Ledger', exact: true }).click();
  await page.getByText('Lab Work: Zirconia Crown (Lata Menon)').first().waitFor();
  const [entry] = await rows(
    `ledger_entries?select=amount,direction,category,entity_name&description=eq.${encodeURIComponent('Lab Work: Zirconia Crown (Lata Menon)')}`,
  );
  assert.deepEqual(
    { ...entry, amount: Number(entry.amount) },
    { amount: 2500, direction: 'out', category: 'Lab Fees', entity_name: 'Crown Works Lab' },
  );
  await page.close();
});

test('scans upload one by one, an oversized file is skipped and a document is removed', async () => {
  const page = await signIn(suite.server, suite.browser, suite.owner.email);
  const workspace = await registerAndStartVisit(suite.server, page, 'Nisha Rao', '9123456782');
  await clickSaving(page, workspace.getByRole('button', { name: 'Save', exact: true }));
  await workspace.getByRole('tab', { name: 'Documents' }).click();
  await workspace.getByText('No documents uploaded').waitFor();
  await workspace.getByRole('button', { name: 'Upload Document' }).click();

  const dialog = page.getByRole('dialog', { name: 'Upload Scans & Documents' });
  await dialog.getByRole('button', { name: 'OPG' }).click();
  await page
    .getByTestId('document-picker')
    .setInputFiles([
      fileOf('bite wing (1).png', 'image/png', PNG_BYTES),
      pdfOfSize('full scan.pdf', 11 * 1024 * 1024),
      fileOf('report.pdf', 'application/pdf', tinyPdf()),
    ]);
  await toast(page, 'full scan.pdf is over 10 MB and was skipped.');
  await dialog.getByText('bite wing (1).png (PNG)').waitFor();
  await dialog.getByText('report.pdf (PDF)').waitFor();
  await dialog.getByLabel('Clinical Notes').fill('Periapical lesion');
  await dialog.getByRole('button', { name: 'Upload 2 Files' }).click();
  await toast(page, '2 files uploaded.');
  await dialog.waitFor({ state: 'detached' });

  const patientId = await patientIdOf(suite.server, suite.owner, 'Nisha Rao');
  const stored = await rows(
    `patient_xrays?select=file_name,file_url,category,notes,case_paper_id&patient_id=eq.${patientId}&order=file_name.asc`,
  );
  assert.deepEqual(
    stored.map((row) => [row.file_name, row.category, row.notes]),
    [
      ['bite wing (1).png', 'OPG', 'Periapical lesion'],
      ['report.pdf', 'OPG', 'Periapical lesion'],
    ],
  );
  assert.match(stored[0].file_url, new RegExp(`/xrays/${patientId}/\\d+-bite-wing--1-\\.png$`));
  assert.ok(stored.every((row) => row.case_paper_id));
  const image = await fetch(stored[0].file_url);
  assert.equal(image.headers.get('content-type'), 'image/png');

  await workspace.getByRole('img', { name: 'bite wing (1).png' }).waitFor();
  await workspace.getByText('report.pdf').hover();
  await workspace.getByRole('button', { name: 'Delete report.pdf' }).click();
  await page.getByRole('button', { name: 'Delete', exact: true }).click();
  await workspace.getByText('report.pdf').waitFor({ state: 'detached' });
  assert.equal((await rows(`patient_xrays?select=id&patient_id=eq.${patientId}`)).length, 1);
  await page.close();
});
