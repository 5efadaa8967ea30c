// The server enforces module rights: the road of one visit still works for an owner and for a
// receptionist holding the receptionist preset, and an action the server refuses shows its
// message on the page.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import { api, createOwner, createReceptionist, eventually, submitSignIn } from './fixtures.mjs';

let server;
let owner;
let desk;
const browsers = [];

before(async () => {
  server = await startServer();
  owner = await createOwner(server, { settings: { phone: '919000000000' } });
  await api(server, 'POST', '/rest/v1/doctors', {
    token: owner.token,
    body: { clinic_id: owner.clinicId, name: 'Asha Rao', phone: '9111111111' },
  });
  desk = await createReceptionist(server, owner);
});

after(async () => {
  for (const b of browsers) await b.close();
  await server?.stop();
});

/** A page of its own browser, signed in as the account, on the appointments page. */
async function openCalendar(email) {
  const browser = await launchBrowser();
  browsers.push(browser);
  const page = await browser.newPage();
  page.setDefaultTimeout(20000);
  await page.setViewportSize({ width: 1440, height: 900 });
  await submitSignIn(server, page, { email });
  await page.waitForURL(`${server.url}/home`);
  await page.goto(`${server.url}/appointment`);
  await page.getByRole('heading', { name: 'Appointments' }).waitFor();
  await page.getByRole('button', { name: 'Next', exact: true }).click();
  return page;
}

const tomorrowLabel = (page) =>
  page.evaluate(() => {
    const d = new Date();
    d.setDate(d.getDate() + 1);
    return d.toLocaleDateString('en-IN', {
      weekday: 'long',
      day: 'numeric',
      month: 'long',
      year: 'numeric',
    });
  });

async function book(page, patient, phone, time) {
  await page.getByRole('button', { name: 'New', exact: true }).click();
  const form = page.getByRole('dialog', { name: 'New Appointment' });
  await form.getByLabel('Doctor').selectOption({ label: 'Dr. Asha Rao' });
  await form.getByRole('button', { name: /^Date/ }).click();
  await form.getByRole('button', { name: await tomorrowLabel(page), exact: true }).click();
  await form.getByLabel('Patient Name').fill(patient);
  await form.getByLabel('WhatsApp Number').fill(phone);
  await form.getByLabel('Age').fill('34');
  await form.getByLabel('Gender').selectOption('female');
  await form
    .getByRole('group', { name: 'Select Time' })
    .getByRole('button', { name: time, exact: true })
    .click();
  await form.getByRole('button', { name: 'Book Appointment' }).click();
  return form;
}

async function statusOf(patient) {
  const rows = await api(
    server,
    'GET',
    `/rest/v1/appointments?select=status,patients(name)&clinic_id=eq.${owner.clinicId}`,
    { token: owner.token },
  );
  return rows.find((r) => r.patients?.name === patient)?.status ?? null;
}

async function confirm(page, patient) {
  await page.getByTestId('appointment-block').filter({ hasText: patient }).click();
  const card = page.getByRole('dialog', { name: patient });
  await card.getByRole('button', { name: 'Confirmed' }).click();
  await card.waitFor({ state: 'detached' });
  await eventually(async () => (await statusOf(patient)) === 'confirmed', `${patient} confirmed`);
}

let deskPage;

test('the road of one visit works for an owner and for a receptionist with the preset', async () => {
  const road = [
    { email: owner.email, patient: 'Meera Kulkarni', phone: '9876543210', time: '09:00' },
    { email: desk.email, patient: 'Kiran Shah', phone: '9876500000', time: '10:00' },
  ];
  for (const step of road) {
    const page = await openCalendar(step.email);
    const form = await book(page, step.patient, step.phone, step.time);
    await form.waitFor({ state: 'detached' });
    await page.getByTestId('appointment-block').filter({ hasText: step.patient }).waitFor();
    assert.equal(await statusOf(step.patient), 'pending');
    await confirm(page, step.patient);
    if (step.email === desk.email) deskPage = page;
  }
  const patients = await api(server, 'GET', '/rest/v1/patients?select=name&order=name.asc', {
    token: owner.token,
  });
  assert.deepEqual(
    patients.map((p) => p.name),
    ['Kiran Shah', 'Meera Kulkarni'],
  );
});

test("a receptionist's action the server refuses shows the server's message", async () => {
  assert.ok(deskPage, 'the receptionist is signed in from the road above');
  // The owner takes the receptionist's right to change appointments while the page is open.
  const [staff] = await api(server, 'GET', `/rest/v1/staff?select=id&email=eq.${desk.email}`, {
    token: owner.token,
  });
  await api(server, 'POST', '/rest/v1/staff_permissions?on_conflict=staff_id,module', {
    token: owner.token,
    prefer: 'resolution=merge-duplicates',
    body: {
      staff_id: staff.id,
      clinic_id: owner.clinicId,
      module: 'appointments',
      can_read: true,
      can_write: false,
      can_edit: false,
      can_delete: false,
    },
  });

  await deskPage.getByTestId('appointment-block').filter({ hasText: 'Kiran Shah' }).click();
  const card = deskPage.getByRole('dialog', { name: 'Kiran Shah' });
  await card.getByRole('button', { name: 'Cancel', exact: true }).click();
  await card.getByPlaceholder('Patient rang to rearrange').fill('Travelling');
  await card.getByRole('button', { name: 'Cancel appointment' }).click();
  await deskPage.getByText('You do not have permission to do this.').first().waitFor();
  assert.equal(await statusOf('Kiran Shah'), 'confirmed');
});
