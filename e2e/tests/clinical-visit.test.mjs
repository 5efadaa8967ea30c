// A doctor records a new visit in the case paper workspace and finds it intact on reopening.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import { readCasePapers, seedClinicLists, toast, openWorkspace } from '../support/clinical.mjs';
import { api, createOwner, createPatient, signIn } from './fixtures.mjs';

let server;
let browser;
let owner;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  owner = await createOwner(server);
  await seedClinicLists(server, owner);
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

test('a new visit is recorded tooth by tooth, saved, and reopens intact', async () => {
  const patientId = await createPatient(server, owner, 'Meera Iyer');
  const page = await signIn(server, browser, owner.email);
  let workspace = await openWorkspace(server, page, patientId);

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

  const [stored] = await readCasePapers(server, owner, patientId);
  assert.deepEqual(stored.chief_complaints, ['Toothache', 'Sensitivity']);
  const tooth16 = stored.dental_chart['adult:UR3'];
  assert.deepEqual(tooth16.conditions, ['Dental Caries', 'Fracture']);
  assert.equal(tooth16.procedure, 'Root Canal');
  assert.equal(tooth16.procedureFee, 4500);
  assert.equal(tooth16.status, 'planned');
  assert.equal(tooth16.toothLabel, '16');
  assert.equal(Object.keys(stored.dental_chart).length, 8);
  assert.equal(stored.soft_tissue.tongue.status, 'inflamed');
  const added = await api(server, 'GET', '/rest/v1/complaints?select=name&name=eq.Sensitivity', {
    token: owner.token,
  });
  assert.equal(added.length, 1);

  // Reopened, the visit shows what was saved and leaves without a question.
  workspace = await openWorkspace(server, page, patientId, stored.id);
  await workspace.getByRole('button', { name: 'Remove Toothache' }).waitFor();
  await workspace.getByRole('button', { name: 'Tooth 16' }).click();
  const reopened = page.getByRole('dialog', { name: 'Tooth #16' });
  assert.equal(await reopened.getByRole('checkbox', { name: 'Dental Caries' }).isChecked(), true);
  assert.equal(
    await reopened.getByRole('textbox', { name: 'Procedure' }).inputValue(),
    'Root Canal',
  );
  await reopened.getByRole('button', { name: 'Done' }).click();
  await workspace.getByRole('tab', { name: 'Soft Tissue' }).click();
  await workspace.getByRole('button', { name: 'Tongue' }).click();
  const tongue = page.getByRole('dialog', { name: 'Examination Tongue' });
  assert.equal(
    await tongue.getByRole('button', { name: 'Inflamed' }).getAttribute('aria-pressed'),
    'true',
  );
  await tongue.getByRole('button', { name: 'Close' }).click();
  await page.close();
});
