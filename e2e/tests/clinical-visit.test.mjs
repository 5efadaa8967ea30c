// A doctor registers a patient, records the first visit in the case paper workspace and
// saves it whole.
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
import { api, signIn } from './fixtures.mjs';

const suite = clinicSuite({
  setUp: async ({ server, owner }) => {
    await seedClinicLists(server, owner);
  },
});

test('a new visit from the registration prompt is recorded tooth by tooth and saved whole', async () => {
  const page = await signIn(suite.server, suite.browser, suite.owner.email);
  const workspace = await registerAndStartVisit(suite.server, page, 'Meera Iyer', '9123456780');
  await workspace.getByRole('heading', { name: 'Case Paper #1' }).waitFor();

  // Complaints: one picked from the master list, one typed and added to it.
  const complaints = workspace.getByRole('textbox', { name: 'Chief Complaints' });
  await complaints.fill('ache');
  await page.getByRole('button', { name: /^Toothache/ }).click();
  await complaints.fill('Sensitivity');
  await complaints.press('Enter');
  await workspace.getByRole('button', { name: 'Remove Sensitivity' }).waitFor();

  // Tooth 16: a condition and a priced procedure.
  await workspace.getByRole('button', { name: 'Tooth 16' }).click();
  const panel = page.getByRole('dialog', { name: 'Tooth #16' });
  await panel.getByRole('checkbox', { name: 'Dental Caries' }).check();
  await panel.getByRole('textbox', { name: 'Procedure' }).fill('root');
  await panel.getByRole('option', { name: /Root Canal/ }).click();
  await panel.getByText('₹4500').waitFor();
  await panel.getByRole('button', { name: 'Done' }).click();

  // The upper right quadrant at once.
  await workspace.getByRole('button', { name: 'Select multiple' }).click();
  await workspace.getByRole('button', { name: 'UR', exact: true }).click();
  await workspace.getByRole('button', { name: 'Done · 8 teeth' }).click();
  const group = page.getByRole('dialog', { name: '8 teeth selected' });
  await group.getByRole('checkbox', { name: 'Fracture' }).check();
  await group.getByRole('button', { name: 'Done' }).click();
  await workspace.getByRole('button', { name: 'Select multiple' }).click();

  // Universal numbering relabels the chart: 16 is tooth 3.
  await workspace.getByRole('button', { name: 'Universal' }).click();
  const tooth16Button = workspace.locator('[data-tooth-key="adult:UR3"]');
  await workspace.getByRole('button', { name: 'Tooth 32', exact: true }).waitFor();
  assert.equal(await tooth16Button.getAttribute('aria-label'), 'Tooth 3');

  // Soft tissue: the tongue is inflamed.
  await workspace.getByRole('tab', { name: 'Soft Tissue' }).click();
  await workspace.getByRole('button', { name: 'Tongue' }).click();
  const exam = page.getByRole('dialog', { name: 'Examination Tongue' });
  await exam.getByRole('button', { name: 'Inflamed' }).click();
  await page.getByTestId('panel-backdrop').click({ position: { x: 5, y: 5 } });

  await workspace.getByRole('button', { name: 'Save', exact: true }).click();
  await toast(page, 'Clinical records saved successfully!');

  const patientId = await patientIdOf(suite.server, suite.owner, 'Meera Iyer');
  const papers = await readCasePapers(suite.server, suite.owner, patientId);
  assert.equal(papers.length, 1);
  const [stored] = papers;
  assert.equal(stored.visit_number, 1);
  assert.equal(stored.status, 'in_progress');
  assert.deepEqual(stored.chief_complaints, ['Toothache', 'Sensitivity']);
  const tooth16 = stored.dental_chart['adult:UR3'];
  assert.deepEqual(tooth16.conditions, ['Dental Caries', 'Fracture']);
  assert.equal(tooth16.procedure, 'Root Canal');
  assert.equal(tooth16.procedureFee, 4500);
  assert.equal(tooth16.procedureQty, 1);
  assert.equal(tooth16.status, 'planned');
  assert.equal(tooth16.toothLabel, '16');
  assert.equal(stored.dental_chart['adult:UR1'].toothName, 'UR 3rd Molar');
  assert.equal(Object.keys(stored.dental_chart).length, 8);
  assert.equal(stored.soft_tissue.tongue.status, 'inflamed');
  assert.deepEqual(stored.tmj, {});
  const added = await api(
    suite.server,
    'GET',
    '/rest/v1/complaints?select=name&name=eq.Sensitivity',
    { token: suite.owner.token },
  );
  assert.equal(added.length, 1);

  // A second save updates the same row, and the saved visit leaves without a question.
  await workspace.getByRole('textbox', { name: 'Clinical Notes' }).fill('Review in a week');
  await workspace.getByRole('button', { name: 'Save', exact: true }).click();
  await page.getByText('Clinical records saved successfully!').nth(1).waitFor();
  const [again] = await readCasePapers(suite.server, suite.owner, patientId);
  assert.equal(again.id, stored.id);
  assert.equal(again.clinical_notes, 'Review in a week');
  assert.deepEqual(again.dental_chart, stored.dental_chart);
  await workspace.getByRole('button', { name: 'Close' }).click();
  await workspace.waitFor({ state: 'detached' });
  assert.equal(await page.getByRole('alertdialog', { name: 'Unsaved changes' }).count(), 0);
  await page.close();
});
