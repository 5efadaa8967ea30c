// Deletes of patients sit behind the clinic's master password, in the backend and in the page.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { openPatients, patientRow } from '../support/patients.mjs';
import { clinicSuite } from '../support/suite.mjs';
import { api, call, createPatient, setMasterPassword, signIn } from './fixtures.mjs';

const MASTER = '482915';

const suite = clinicSuite();

const patientCount = async (id) =>
  (
    await api(suite.server, 'GET', `/rest/v1/patients?select=id&id=eq.${id}`, {
      token: suite.owner.token,
    })
  ).length;

const verify = (password) =>
  api(suite.server, 'POST', '/rest/v1/rpc/verify_master_password', {
    token: suite.owner.token,
    body: { p_settings_id: suite.owner.settingsId, p_password: password },
  });

test('the backend refuses a delete that skipped the master-password check', async () => {
  const id = await createPatient(suite.server, suite.owner, 'Unchecked Delete');
  const refusedWithout = await call(suite.server, 'DELETE', `/rest/v1/patients?id=eq.${id}`, {
    token: suite.owner.token,
  });
  assert.equal(refusedWithout.status, 403);
  assert.equal(refusedWithout.body.message, 'Master password required.');

  await setMasterPassword(suite.server, suite.owner, MASTER);
  assert.equal(await verify('000000'), false);
  const refusedAfterWrong = await call(suite.server, 'DELETE', `/rest/v1/patients?id=eq.${id}`, {
    token: suite.owner.token,
  });
  assert.equal(refusedAfterWrong.status, 403);
  assert.equal(await patientCount(id), 1);

  assert.equal(await verify(MASTER), true);
  await api(suite.server, 'DELETE', `/rest/v1/patients?id=eq.${id}`, { token: suite.owner.token });
  assert.equal(await patientCount(id), 0);
});

test('deleting a patient in the page needs the right master password', async () => {
  const id = await createPatient(suite.server, suite.owner, 'Kiran Shah');
  const page = await signIn(suite.server, suite.browser, suite.owner.email);
  await openPatients(suite.server, page);
  const row = patientRow(page, 'Kiran Shah');
  await row.getByRole('button', { name: 'Delete patient' }).click();

  const dialog = page.getByRole('dialog', { name: 'Delete this patient?' });
  const field = dialog.getByLabel('Master password');
  await field.fill('111111');
  await dialog.getByRole('button', { name: 'Delete patient' }).click();
  await dialog.getByText('Incorrect master password.').waitFor();
  assert.equal(await patientCount(id), 1);

  await field.fill(MASTER);
  await dialog.getByRole('button', { name: 'Delete patient' }).click();
  await page.getByText('Patient deleted.').waitFor();
  assert.equal(await patientCount(id), 0);
  await row.waitFor({ state: 'detached' });
  await page.close();
});
