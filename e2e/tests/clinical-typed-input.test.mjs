// What a doctor types in a tooth or examination panel lands in the visit even when the panel
// is closed straight away, before its box hands the text over on its own.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  patientIdOf,
  readCasePapers,
  registerAndStartVisit,
  seedClinicLists,
  toast,
} from '../support/clinical.mjs';
import { clinicSuite } from '../support/suite.mjs';
import { signIn } from './fixtures.mjs';

const suite = clinicSuite({
  setUp: async ({ server, owner }) => {
    await seedClinicLists(server, owner);
  },
});

test('a procedure typed on a tooth and closed at once is on the plan and in the saved visit', async () => {
  const page = await signIn(suite.server, suite.browser, suite.owner.email);
  const workspace = await registerAndStartVisit(suite.server, page, 'Kavya Nair', '9123456782');

  await workspace.getByRole('button', { name: 'Tooth 16' }).click();
  const panel = page.getByRole('dialog', { name: 'Tooth #16' });
  await panel.getByRole('textbox', { name: 'Procedure' }).fill('Custom Crown');
  await panel.getByRole('button', { name: 'Use "Custom Crown"' }).waitFor();
  await panel.getByRole('button', { name: 'Done' }).click();
  await panel.waitFor({ state: 'detached' });
  const plan = workspace.locator('section', {
    has: page.getByRole('heading', { name: 'Treatment Plan' }),
  });
  await plan.getByText('Custom Crown').first().waitFor();

  // The palate's diagnosis, typed and saved with the panel's own button.
  await workspace.getByRole('tab', { name: 'Soft Tissue' }).click();
  await workspace.getByRole('button', { name: 'Palate' }).click();
  const exam = page.getByRole('dialog', { name: 'Examination Palate' });
  await exam.getByRole('textbox', { name: 'Diagnosis' }).fill('Torus palatinus');
  await exam.getByRole('button', { name: 'Save' }).click();
  await toast(page, 'Findings saved.');
  await exam.waitFor({ state: 'detached' });

  await workspace.getByRole('button', { name: 'Save', exact: true }).click();
  await toast(page, 'Clinical records saved successfully!');
  const patientId = await patientIdOf(suite.server, suite.owner, 'Kavya Nair');
  const [stored] = await readCasePapers(suite.server, suite.owner, patientId);
  const tooth16 = stored.dental_chart['adult:UR3'];
  assert.equal(tooth16.procedure, 'Custom Crown');
  assert.equal(tooth16.planStatus, 'planned');
  assert.equal(stored.soft_tissue.palate.diagnosis, 'Torus palatinus');
  await page.close();
});

test('Escape closes the suggestions, then the tooth panel keeping its typed procedure, priced from the list by name', async () => {
  const page = await signIn(suite.server, suite.browser, suite.owner.email);
  const workspace = await registerAndStartVisit(suite.server, page, 'Nisha Rao', '9123456783');

  await workspace.getByRole('button', { name: 'Tooth 16' }).click();
  const panel = page.getByRole('dialog', { name: 'Tooth #16' });
  // The price list's "Root Canal", typed in other letters and never picked.
  await panel.getByRole('textbox', { name: 'Procedure' }).fill(' root canal ');
  await panel.getByRole('option', { name: /Root Canal/ }).waitFor();
  // The first Escape puts the suggestions away, the panel and its typing kept; the next closes it.
  await page.keyboard.press('Escape');
  await panel.getByRole('option', { name: /Root Canal/ }).waitFor({ state: 'detached' });
  assert.equal(
    await panel.getByRole('textbox', { name: 'Procedure' }).inputValue(),
    ' root canal ',
  );
  await page.keyboard.press('Escape');
  await panel.waitFor({ state: 'detached' });
  const plan = workspace.locator('section', {
    has: page.getByRole('heading', { name: 'Treatment Plan' }),
  });
  await plan.getByText('root canal').first().waitFor();
  await plan.getByText('₹4,500').first().waitFor();
  assert.equal(await workspace.count(), 1, 'the visit itself stays open');
  await page.close();
});
