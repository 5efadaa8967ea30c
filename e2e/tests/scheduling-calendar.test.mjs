// The first step of a visit in Chromium against a real veltrano-server: a receptionist books
// a walk-in patient into a free slot, another screen sees it arrive, the statuses move, the
// booking link is copied and doctors are kept.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import { api, createOwner, eventually, submitSignIn } from './fixtures.mjs';

const PATIENT = 'Meera Kulkarni';

let server;
let browsers = [];
let owner;

/** An owner whose clinic has one bookable doctor. */
async function createOwnerWithDoctor() {
  const created = await createOwner(server, { settings: { phone: '919000000000' } });
  await api(server, 'POST', '/rest/v1/doctors', {
    token: created.token,
    body: {
      clinic_id: created.clinicId,
      name: 'Asha Rao',
      specialization: 'Endodontics',
      phone: '9111111111',
    },
  });
  return created;
}

async function openCalendar() {
  const browser = await launchBrowser();
  browsers.push(browser);
  await browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], {
    origin: server.url,
  });
  const page = await browser.newPage();
  page.setDefaultTimeout(20000);
  await page.setViewportSize({ width: 1440, height: 900 });
  await submitSignIn(server, page, { email: owner.email });
  await page.waitForURL(`${server.url}/home`);
  await page.goto(`${server.url}/appointment`);
  await page.getByRole('heading', { name: 'Appointments' }).waitFor();
  return page;
}

/** The en-IN accessible name of tomorrow's button in a month picker, as the page forms it. */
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

async function openFormForTomorrow(page) {
  await page.getByRole('button', { name: 'New', exact: true }).click();
  const form = page.getByRole('dialog', { name: 'New Appointment' });
  await form.getByLabel('Doctor').selectOption({ label: 'Dr. Asha Rao' });
  await form.getByRole('button', { name: /^Date/ }).click();
  await form.getByRole('button', { name: await tomorrowLabel(page), exact: true }).click();
  return form;
}

async function appointmentRow() {
  const rows = await api(server, 'GET', `/rest/v1/appointments?clinic_id=eq.${owner.clinicId}`, {
    token: owner.token,
  });
  return rows[0] ?? null;
}

async function openPopover(page) {
  await page.getByTestId('appointment-block').filter({ hasText: PATIENT }).click();
  const card = page.getByRole('dialog', { name: PATIENT });
  await card.waitFor();
  return card;
}

async function statusBecomes(status) {
  return eventually(async () => {
    const row = await appointmentRow();
    return row?.status === status ? row : null;
  }, `the status ${status}`);
}

let front;
let watcher;

before(async () => {
  server = await startServer();
  owner = await createOwnerWithDoctor();
  front = await openCalendar();
  watcher = await openCalendar();
});

after(async () => {
  for (const b of browsers) await b.close();
  await server?.stop();
});

test('a walk-in booking takes a free slot and reaches another screen live', async () => {
  await watcher.getByRole('button', { name: 'Next', exact: true }).click();

  const form = await openFormForTomorrow(front);
  await form.getByLabel('Patient Name').fill(PATIENT);
  await form.getByLabel('WhatsApp Number').fill('98765 43210');
  assert.equal(await form.getByLabel('WhatsApp Number').inputValue(), '9876543210');
  await form.getByLabel('Age').fill('34');
  await form.getByLabel('Gender').selectOption('female');
  const times = form.getByRole('group', { name: 'Select Time' });
  await times.getByRole('button', { name: '09:00', exact: true }).click();
  await form.getByRole('button', { name: 'Book Appointment' }).click();
  await form.waitFor({ state: 'detached' });

  await watcher.getByTestId('appointment-block').filter({ hasText: PATIENT }).waitFor();

  const row = await appointmentRow();
  assert.equal(row.time.slice(0, 5), '09:00');
  assert.equal(row.status, 'pending');
  assert.equal(row.source, 'walk-in');

  const again = await openFormForTomorrow(front);
  const offered = again.getByRole('group', { name: 'Select Time' });
  await offered.getByRole('button', { name: '09:30', exact: true }).waitFor();
  assert.equal(await offered.getByRole('button', { name: '09:00', exact: true }).count(), 0);
  await again.getByRole('button', { name: 'Close' }).click();

  // Only the booking's own kinds: the day's scheduled sends (the doctors' summary, reminders)
  // go out too once the server starts after their time of day.
  const sent = await eventually(async () => {
    const logs = await api(
      server,
      'GET',
      '/rest/v1/message_logs?select=event_key,recipient&event_key=in.(appointment_booked,doctor_appointment_alert)',
      { token: owner.token },
    );
    return logs.length >= 2 ? logs : null;
  }, 'the two booking messages in the message log');
  assert.deepEqual(sent.map((l) => l.event_key).sort(), [
    'appointment_booked',
    'doctor_appointment_alert',
  ]);
});

test('confirm, cancel with a reason, no-show and reopen', async () => {
  await front.getByRole('button', { name: 'Next', exact: true }).click();

  let card = await openPopover(front);
  await card.getByRole('button', { name: 'Confirmed' }).click();
  await card.waitFor({ state: 'detached' });
  await statusBecomes('confirmed');

  card = await openPopover(front);
  await card.getByRole('button', { name: 'Cancel', exact: true }).click();
  await card.getByPlaceholder('Patient rang to rearrange').fill('  Travelling  ');
  await card.getByRole('button', { name: 'Cancel appointment' }).click();
  await card.waitFor({ state: 'detached' });
  const cancelled = await statusBecomes('cancelled');
  assert.equal(cancelled.cancellation_reason, 'Travelling');

  card = await openPopover(front);
  await card.getByRole('button', { name: 'Reopen appointment' }).click();
  await card.waitFor({ state: 'detached' });
  await statusBecomes('pending');

  card = await openPopover(front);
  await card.getByRole('button', { name: 'No show' }).click();
  await card.waitFor({ state: 'detached' });
  await statusBecomes('no_show');

  card = await openPopover(front);
  await card.getByText('• Did not attend').waitFor();
  await card.getByRole('button', { name: 'Reopen appointment' }).click();
  await card.waitFor({ state: 'detached' });
  await statusBecomes('pending');
});

test('the booking link is copied, or shown when copying fails', async () => {
  await front.getByRole('button', { name: 'Booking Link' }).click();
  const copied = front.getByRole('button', { name: 'Link Copied!' });
  const fallback = front.getByRole('alert').filter({ hasText: 'Your booking link:' });
  await copied.or(fallback).first().waitFor();
  const link = `${server.url}/book/smile-dental`;
  if (await copied.count()) {
    assert.equal(await front.evaluate(() => navigator.clipboard.readText()), link);
  } else {
    assert.match(await fallback.first().innerText(), new RegExp(link.replace(/[.]/g, '\\.')));
  }
  const [clinic] = await api(
    server,
    'GET',
    `/rest/v1/clinics?id=eq.${owner.clinicId}&select=slug`,
    {
      token: owner.token,
    },
  );
  assert.equal(clinic.slug, 'smile-dental');
});

test('doctors are added, edited and removed', async () => {
  const page = front;
  await page
    .getByRole('navigation', { name: 'Main' })
    .getByText('Doctors', { exact: true })
    .click();
  await page.getByRole('heading', { name: 'Doctors' }).waitFor();
  await page.getByText('1 doctors on staff').waitFor();

  await page.getByRole('button', { name: 'New Doctor' }).click();
  let dialog = page.getByRole('dialog', { name: 'New Doctor' });
  await dialog.getByLabel('Full Name').fill('Neha Iyer');
  await dialog.getByLabel('Specialization').fill('Orthodontics');
  await dialog.getByLabel('Experience (years)').fill('7');
  await dialog.getByRole('button', { name: 'Add Doctor' }).click();
  await dialog.waitFor({ state: 'detached' });
  const newest = page.getByRole('row').filter({ hasText: 'Neha Iyer' });
  await newest.getByText('DOC001').waitFor();
  await newest.getByText('7 yrs exp.').waitFor();

  await newest.getByRole('button', { name: 'Edit doctor' }).click();
  dialog = page.getByRole('dialog', { name: 'Edit Doctor' });
  await dialog.getByLabel('Specialization').fill('Paediatric dentistry');
  await dialog.getByRole('button', { name: 'Save Changes' }).click();
  await dialog.waitFor({ state: 'detached' });
  await newest.getByText('Paediatric dentistry').waitFor();

  await newest.getByRole('button', { name: 'Delete doctor' }).click();
  await page.getByText('Delete doctor "Neha Iyer"?').waitFor();
  await page.getByRole('alertdialog').getByRole('button', { name: 'Delete' }).click();
  await newest.waitFor({ state: 'detached' });
  await page.getByText('1 doctors on staff').waitFor();
  const rows = await api(
    server,
    'GET',
    `/rest/v1/doctors?clinic_id=eq.${owner.clinicId}&select=name`,
    {
      token: owner.token,
    },
  );
  assert.deepEqual(
    rows.map((r) => r.name),
    ['Asha Rao'],
  );
});
