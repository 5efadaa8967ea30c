// The case paper keeps stored and concurrent work: it asks before leaving changes, and it
// refuses a save over work someone else saved in between.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { patientIdOf, readCasePapers, registerAndStartVisit, toast } from '../support/clinical.mjs';
import { clinicSuite } from '../support/suite.mjs';
import { api, signIn } from './fixtures.mjs';

const suite = clinicSuite();

const SAVED = 'Clinical records saved successfully!';
const CONFLICT =
  'Could not save case paper: it was changed by someone else after you opened it. Reopen it to see their changes.';

test('leaving with changes asks first', async () => {
  const page = await signIn(suite.server, suite.browser, suite.owner.email);
  const workspace = await registerAndStartVisit(suite.server, page, 'Leave Asks', '9123456781');
  const notes = workspace.getByRole('textbox', { name: 'Clinical Notes' });
  await notes.fill('Sensitive to cold');

  const question = page.getByRole('alertdialog', { name: 'Unsaved changes' });
  await workspace.getByRole('button', { name: 'Close' }).click();
  await question.getByRole('button', { name: 'Cancel' }).click();
  await question.waitFor({ state: 'detached' });
  assert.equal(await notes.inputValue(), 'Sensitive to cold');

  await workspace.getByRole('button', { name: 'Close' }).click();
  await question.getByRole('button', { name: 'Save & Exit' }).click();
  await toast(page, SAVED);
  await workspace.waitFor({ state: 'detached' });
  const [stored] = await readCasePapers(
    suite.server,
    suite.owner,
    await patientIdOf(suite.server, suite.owner, 'Leave Asks'),
  );
  assert.equal(stored.clinical_notes, 'Sensitive to cold');
  await page.close();
});

test("a save over someone else's newer save is refused and their work stands", async () => {
  const page = await signIn(suite.server, suite.browser, suite.owner.email);
  const workspace = await registerAndStartVisit(suite.server, page, 'Two Doctors', '9123456782');
  const notes = workspace.getByRole('textbox', { name: 'Clinical Notes' });
  await notes.fill('First look');
  await workspace.getByRole('button', { name: 'Save', exact: true }).click();
  await toast(page, SAVED);

  // A colleague saves the same case paper from their own screen, as the workspace does.
  const patientId = await patientIdOf(suite.server, suite.owner, 'Two Doctors');
  const [row] = await readCasePapers(suite.server, suite.owner, patientId);
  const changed = await api(
    suite.server,
    'PATCH',
    `/rest/v1/case_papers?select=id&id=eq.${row.id}&updated_at=eq.${encodeURIComponent(row.updated_at)}`,
    {
      token: suite.owner.token,
      prefer: 'return=representation',
      body: { clinical_notes: 'Colleague findings', updated_at: new Date().toISOString() },
    },
  );
  assert.equal(changed.length, 1);

  await notes.fill('First look, and more');
  await workspace.getByRole('button', { name: 'Save', exact: true }).click();
  await toast(page, CONFLICT);
  const [stored] = await readCasePapers(suite.server, suite.owner, patientId);
  assert.equal(stored.clinical_notes, 'Colleague findings');

  // Nothing was saved, so leaving still asks.
  await workspace.getByRole('button', { name: 'Close' }).click();
  await page.getByRole('alertdialog', { name: 'Unsaved changes' }).waitFor();
  await page.close();
});
