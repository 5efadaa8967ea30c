// The case paper keeps stored and concurrent work: it asks before leaving changes, refuses a
// save over someone else's, and never writes over a stored shape it cannot read.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import { readCasePapers, seedCasePaper, toast, openWorkspace } from '../support/clinical.mjs';
import { createOwner, createPatient, signIn } from './fixtures.mjs';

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

const SAVED = 'Clinical records saved successfully!';
const CONFLICT =
  'Could not save case paper: it was changed by someone else after you opened it. Reopen it to see their changes.';

test('leaving with changes asks first', async () => {
  const patientId = await createPatient(server, owner, 'Leave Asks');
  const caseId = await seedCasePaper(server, owner, patientId, { clinical_notes: 'Stored' });
  const page = await signIn(server, browser, owner.email);
  const workspace = await openWorkspace(server, page, patientId, caseId);
  const notes = workspace.getByRole('textbox', { name: 'Clinical Notes' });
  await notes.fill('Stored, and more');

  await workspace.getByRole('button', { name: 'Back' }).click();
  const question = page.getByRole('alertdialog', { name: 'Unsaved changes' });
  await question.getByRole('button', { name: 'Cancel' }).click();
  await question.waitFor({ state: 'detached' });
  assert.equal(await notes.inputValue(), 'Stored, and more');

  await workspace.getByRole('button', { name: 'Back' }).click();
  await question.getByRole('button', { name: 'Save & Exit' }).click();
  await toast(page, SAVED);
  await workspace.waitFor({ state: 'detached' });
  const [stored] = await readCasePapers(server, owner, patientId);
  assert.equal(stored.clinical_notes, 'Stored, and more');
  await page.close();
});

test("two staff on one case paper: the second save is refused and the first one's work stands", async () => {
  const patientId = await createPatient(server, owner, 'Two Doctors', '9123456781');
  const caseId = await seedCasePaper(server, owner, patientId, { clinical_notes: 'Start' });
  const second = await launchBrowser();
  try {
    const first = await signIn(server, browser, owner.email);
    const other = await signIn(server, second, owner.email);
    const mine = await openWorkspace(server, first, patientId, caseId);
    const theirs = await openWorkspace(server, other, patientId, caseId);

    await mine.getByRole('textbox', { name: 'Clinical Notes' }).fill('First doctor');
    await mine.getByRole('button', { name: 'Save', exact: true }).click();
    await toast(first, SAVED);

    await theirs.getByRole('textbox', { name: 'Clinical Notes' }).fill('Second doctor');
    await theirs.getByRole('button', { name: 'Save', exact: true }).click();
    await toast(other, CONFLICT);

    const [stored] = await readCasePapers(server, owner, patientId);
    assert.equal(stored.clinical_notes, 'First doctor');
    // Still unsaved on the second screen: leaving asks.
    await theirs.getByRole('button', { name: 'Back' }).click();
    await other.getByRole('alertdialog', { name: 'Unsaved changes' }).waitFor();
    await first.close();
  } finally {
    await second.close();
  }
});

test('a seeded older jaw-joint record survives a save', async () => {
  const patientId = await createPatient(server, owner, 'Older Record', '9123456782');
  const older = { side: 'left', pain: 'mild', clicking: true };
  const caseId = await seedCasePaper(server, owner, patientId, { tmj: older });
  const page = await signIn(server, browser, owner.email);
  const workspace = await openWorkspace(server, page, patientId, caseId);

  await workspace.getByRole('tab', { name: 'TMJ' }).click();
  await workspace.getByRole('button', { name: 'Left TMJ' }).waitFor();
  await workspace.getByRole('textbox', { name: 'Clinical Notes' }).fill('Checked the joints');
  await workspace.getByRole('button', { name: 'Save', exact: true }).click();
  await toast(page, SAVED);

  const [stored] = await readCasePapers(server, owner, patientId);
  assert.deepEqual(stored.tmj, older);
  assert.equal(stored.clinical_notes, 'Checked the joints');
  await page.close();
});
