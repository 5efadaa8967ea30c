// Patient CSV export and import against the real server: an export reads back unchanged,
// formula-like names included, and a file's bad lines show as Skipped before anything is written.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { downloadedText, launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import { openPatients } from '../support/patients.mjs';
import { api, createOwner, createPatient, signIn } from './fixtures.mjs';

let server;
let browser;
let owner;
let page;

const NAMES = Array.from({ length: 11 }, (_, i) => `Export Person ${i + 1}`).concat('=1+1');

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  owner = await createOwner(server);
  for (const [i, name] of NAMES.entries()) {
    await createPatient(server, owner, name, String(9100000000 + i));
  }
  page = await signIn(server, browser, owner.email);
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

const patientNames = async () =>
  (await api(server, 'GET', '/rest/v1/patients?select=name', { token: owner.token })).map(
    (row) => row.name,
  );

async function openFileStep() {
  await page.getByRole('button', { name: 'More' }).click();
  await page.getByRole('menuitem', { name: /Import patients/ }).click();
  const dialog = page.getByRole('dialog', { name: 'Add Patients' });
  await dialog.getByRole('button', { name: /Import from CSV/ }).click();
  return dialog;
}

test('an export of twelve patients re-imports as twelve more, names unchanged', async () => {
  await openPatients(server, page);
  const downloading = page.waitForEvent('download');
  await page.getByRole('button', { name: 'More' }).click();
  await page.getByRole('menuitem', { name: /Export to CSV/ }).click();
  const download = await downloading;
  await page.getByText('Patients exported successfully.').waitFor();
  assert.match(download.suggestedFilename(), /^patients_export_\d{4}-\d{2}-\d{2}\.csv$/);
  const text = await downloadedText(download);
  const lines = text.split('\n');
  assert.equal(lines.length, 13);
  assert.equal(
    lines[0],
    '"Patient ID","Name","Gender","Age","Phone Number","Treatment","Registered Date"',
  );
  assert.ok(lines[1].startsWith(`"10001","'=1+1"`), lines[1]);
  assert.ok(lines[12].startsWith('"100012","Export Person 1"'), lines[12]);

  const dialog = await openFileStep();
  await dialog.getByLabel('CSV file').setInputFiles({
    name: download.suggestedFilename(),
    mimeType: 'text/csv',
    buffer: Buffer.from(text),
  });
  await dialog.getByText('12 ready to import').waitFor();
  await dialog.getByRole('button', { name: 'Import 12 patients' }).click();
  await page.getByText('Imported 12 patients successfully.').waitFor();

  const names = await patientNames();
  assert.equal(names.length, 24);
  for (const name of NAMES) assert.equal(names.filter((n) => n === name).length, 2, name);
});

test('a 9-digit phone and a bad date are shown Skipped and the rest imports', async () => {
  await openPatients(server, page);
  const dialog = await openFileStep();
  const csv = [
    'Name,Phone Number,Registered Date',
    'Good Gita,98765 43210,15/08/2024',
    'Short Phone,987654321,2024-08-15',
    'Bad Date,9876500000,31/02/2024',
  ].join('\r\n');
  await dialog.getByLabel('CSV file').setInputFiles({
    name: 'mixed.csv',
    mimeType: 'text/csv',
    buffer: Buffer.from(csv),
  });
  await dialog.getByText('1 ready to import').waitFor();
  const status = (name) =>
    dialog.getByRole('row').filter({ hasText: name }).getByRole('cell').last();
  assert.equal(await status('Good Gita').textContent(), 'Ready');
  assert.equal(await status('Short Phone').textContent(), 'Skipped');
  assert.equal(await status('Bad Date').textContent(), 'Skipped');
  await dialog.getByRole('button', { name: 'Import 1 patients' }).click();
  await page.getByText('Imported 1 patients successfully.').waitFor();

  const [gita] = await api(
    server,
    'GET',
    '/rest/v1/patients?select=phone,registered_at&name=eq.Good%20Gita',
    {
      token: owner.token,
    },
  );
  assert.deepEqual(gita, { phone: '9876543210', registered_at: '2024-08-15T00:00:00.000Z' });
  const names = await patientNames();
  assert.ok(!names.includes('Short Phone') && !names.includes('Bad Date'));
});
