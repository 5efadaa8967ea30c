// Screens that survive what they read: a case paper stored by another program in a shape this
// client never writes still opens with the others, a failed read of the appointments is said
// and retried rather than shown as nothing booked, and a suspended member signing in again is
// told that their access is suspended.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { at, walkInBothThemes } from '../support/a11yWalk.mjs';
import { seedCasePaper, workspaceOf } from '../support/clinical.mjs';
import { clinicSuite } from '../support/suite.mjs';
import {
  api,
  createPatient,
  createReceptionist,
  PASSWORD,
  signIn,
  suspendStaff,
} from './fixtures.mjs';

const suite = clinicSuite();

/** The profile of the patient, opened by its address, once its header is drawn. */
async function openProfile(page, patientId, name) {
  await page.goto(`${suite.server.url}/patients/${patientId}`);
  await page.getByRole('heading', { name, level: 1 }).waitFor();
}

test('a case paper whose complaints are stored as one text opens with the other case papers', async () => {
  const { server, owner, browser } = suite;
  const patientId = await createPatient(server, owner, 'Odd Row', '9123400001');
  await seedCasePaper(server, owner, patientId, {
    visit_number: 1,
    chief_complaints: ['Toothache'],
  });
  // Written through the table API as another program or an older client may.
  await seedCasePaper(server, owner, patientId, {
    visit_number: 2,
    chief_complaints: 'Sensitivity',
    dental_chart: {
      'adult:UR1': { procedure: 'Filling', procedureFee: '900', conditions: 'Caries' },
    },
  });
  const errors = [];
  const page = await signIn(server, browser, owner.email);
  page.on('pageerror', (error) => errors.push(error.message));

  await openProfile(page, patientId, 'Odd Row');
  await page.getByRole('tab', { name: 'Case Papers' }).click();
  await page.getByRole('heading', { name: 'Sensitivity' }).waitFor();
  await page.getByRole('heading', { name: 'Toothache' }).waitFor();
  assert.equal(await page.getByText('1 treatment planned').count(), 1);
  await page.getByRole('tab', { name: 'Visits' }).click();
  await page.getByText('Visit #2 — Sensitivity').waitFor();
  assert.equal(await page.getByText('could not be shown').count(), 0);

  await page.getByText('Visit #2 — Sensitivity').click();
  const workspace = await workspaceOf(page);
  await workspace.getByText('Sensitivity', { exact: true }).first().waitFor();
  assert.equal(await workspace.getByText('could not be shown').count(), 0);
  assert.deepEqual(errors, []);
  await page.close();
});

test("a failed read of the patient's appointments is said with Try again, never as not booked", async () => {
  const { server, owner, browser } = suite;
  const patientId = await createPatient(server, owner, 'Booked Later', '9123400002');
  const future = new Date(Date.now() + 40 * 86_400_000).toISOString().slice(0, 10);
  await api(server, 'POST', '/rest/v1/appointments', {
    token: owner.token,
    body: {
      clinic_id: owner.clinicId,
      patient_id: patientId,
      date: future,
      time: '10:30',
      status: 'confirmed',
    },
  });
  const page = await signIn(server, browser, owner.email);
  const refused = (route) =>
    route.request().url().includes(`patient_id=eq.${patientId}`)
      ? route.fulfill({ status: 500, contentType: 'application/json', body: '{"message":"boom"}' })
      : route.fallback();
  await page.route('**/rest/v1/appointments?*', refused);

  await openProfile(page, patientId, 'Booked Later');
  const tile = page.getByRole('alert').filter({ hasText: 'Next Appointment' });
  await tile.getByText('Could not read').waitFor();
  assert.equal(await page.getByText('Not booked').count(), 0);
  assert.equal(await page.getByText('Nothing booked for this patient.').count(), 0);

  await page.getByRole('tab', { name: 'Visits' }).click();
  const card = page.getByRole('region', { name: 'Next Appointment' });
  await card.getByText("Could not read this patient's appointments.").waitFor();

  await page.unroute('**/rest/v1/appointments?*', refused);
  await card.getByRole('button', { name: 'Try again' }).click();
  await card.getByRole('button', { name: 'Try again' }).waitFor({ state: 'detached' });
  // The read goes out again: the card draws once it has come back.
  await card
    .getByText(/Confirmed/)
    .first()
    .waitFor();
  assert.match(await card.innerText(), /Confirmed/);
  assert.equal(await page.getByText('Not booked').count(), 0);
  await page.close();
});

test('a member suspended while signed in is told so on signing in again, and can sign out', async () => {
  const { server, owner, browser } = suite;
  const desk = await createReceptionist(server, owner, { name: 'Suspended Desk' });
  const page = await signIn(server, browser, desk.email);
  await suspendStaff(server, owner, desk.email);
  const prompt = page.getByRole('alertdialog', { name: 'Sign in again' });
  await prompt.waitFor({ timeout: 8_000 });
  await prompt.getByLabel('Password').fill(PASSWORD);
  await prompt.getByRole('button', { name: 'Sign in' }).click();

  await page.getByRole('heading', { name: 'Your access to the clinic is suspended' }).waitFor();
  assert.equal(await page.getByText('This page is not open to you').count(), 0);
  assert.equal(await page.getByText(/Ask the clinic owner to grant/).count(), 0);
  await page.getByRole('button', { name: 'Sign out' }).click();
  await page.getByRole('button', { name: 'Login' }).waitFor();

  // The sign-in page tells the same.
  await page.getByLabel('Email').fill(desk.email);
  await page.getByLabel('Password').fill(PASSWORD);
  await page.getByRole('button', { name: 'Login' }).click();
  await page.getByRole('heading', { name: 'Your access to the clinic is suspended' }).waitFor();
  await page.close();
});

test('the failed read, the odd case paper and the suspension notice pass the accessibility check', async () => {
  const { server, owner, browser } = suite;
  const patientId = await createPatient(server, owner, 'Walk Odd', '9123400003');
  await seedCasePaper(server, owner, patientId, {
    visit_number: 1,
    chief_complaints: 'Sensitivity',
  });
  const refuse = (page) =>
    page.route('**/rest/v1/appointments?*', (route) =>
      route.request().url().includes(`patient_id=eq.${patientId}`)
        ? route.fulfill({
            status: 500,
            contentType: 'application/json',
            body: '{"message":"boom"}',
          })
        : route.fallback(),
    );
  const profile = `/patients/${patientId}`;
  const problems = await walkInBothThemes({ server, browser, email: owner.email }, 'odd rows', [
    {
      name: 'appointments unread',
      open: async (page) => {
        await refuse(page);
        await at(server, profile, (p) => p.getByText('Could not read', { exact: true }))(page);
        await page.getByText("Could not read this patient's appointments.").waitFor();
      },
    },
    {
      name: 'odd case paper',
      open: at(
        server,
        profile,
        (p) => p.getByRole('tab', { name: 'Case Papers' }),
        async (page) => {
          await page.getByRole('tab', { name: 'Case Papers' }).click();
          await page.getByRole('heading', { name: 'Sensitivity' }).waitFor();
        },
      ),
    },
  ]);
  assert.equal(problems, '');

  const desk = await createReceptionist(server, owner, { name: 'Walk Suspended' });
  await suspendStaff(server, owner, desk.email);
  const notice = await walkInBothThemes({ server, browser, email: desk.email }, 'suspended', [
    {
      name: 'notice',
      open: (page) =>
        page.getByRole('heading', { name: 'Your access to the clinic is suspended' }).waitFor(),
    },
  ]);
  assert.equal(notice, '');
});
