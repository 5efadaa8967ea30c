// A patient books through the clinic's public link, signed out, and the clinic's staff see
// the pending booking on the dashboard, in the bell and on the calendar without a reload.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import { seedBookingClinic } from '../support/seedClinic.mjs';
import { api, call, CLINIC_PHONE, createOwner, signIn } from './fixtures.mjs';

const SLUG = 'smile-dental';
const COUPON = 'PC-12345';

let server;
let staffBrowser;
let patientBrowser;
let owner;

/** The 15th of next month as YYYY-MM-DD: always ahead, one step away in the date picker. */
function bookingDay() {
  const now = new Date();
  const day = new Date(now.getFullYear(), now.getMonth() + 1, 15);
  const pad = (n) => String(n).padStart(2, '0');
  return `${day.getFullYear()}-${pad(day.getMonth() + 1)}-${pad(day.getDate())}`;
}

/** The date picker's name for a YYYY-MM-DD day: "15 December 2026". */
function pickerDay(key) {
  const [year, month, day] = key.split('-').map(Number);
  return new Date(year, month - 1, day).toLocaleDateString('en-IN', {
    day: 'numeric',
    month: 'long',
    year: 'numeric',
  });
}

before(async () => {
  server = await startServer();
  staffBrowser = await launchBrowser();
  patientBrowser = await launchBrowser();
  owner = await createOwner(server, { clinicName: 'Smile Dental' });
  await seedBookingClinic(server, owner, {
    slug: SLUG,
    tagline: 'Gentle care',
    close: '20:00',
    offers: ['Free scaling', '10% off fillings'],
    codes: [COUPON],
  });
});

after(async () => {
  await patientBrowser?.close();
  await staffBrowser?.close();
  await server?.stop();
});

test('a link that names no clinic shows only the inactive-link message', async () => {
  const page = await patientBrowser.newPage();
  await page.goto(`${server.url}/book/no-such-clinic`);
  await page
    .getByText('This booking link is no longer active. Please contact the clinic directly.')
    .waitFor();
  assert.equal(await page.getByRole('button', { name: 'Book Appointment' }).count(), 0);
  await page.close();
});

test('a signed-out patient books with a coupon; staff see it live on the dashboard, bell and calendar', async () => {
  const day = bookingDay();

  const dashboard = await signIn(server, staffBrowser, owner.email);
  // A clinic without a master password is offered the set-up on every dashboard visit.
  await dashboard.getByRole('dialog', { name: 'Let us get your clinic ready' }).waitFor();
  await dashboard.getByRole('button', { name: 'Skip' }).click();
  await dashboard.getByRole('button', { name: 'Appointments 0' }).waitFor();

  const calendar = await signIn(server, staffBrowser, owner.email);
  await calendar.goto(`${server.url}/appointment`);
  await calendar
    .getByRole('group', { name: 'View' })
    .getByRole('button', { name: 'Month' })
    .click();
  await calendar.getByRole('button', { name: 'Next', exact: true }).click();

  const patient = await patientBrowser.newPage();
  await patient.goto(`${server.url}/book/${SLUG}`);
  await patient.getByRole('heading', { name: 'Smile Dental' }).waitFor();
  await patient.getByText('Gentle care').waitFor();
  await patient.getByLabel('Full Name *').fill('Meera Iyer');
  await patient.getByLabel('Age *').fill('34');
  await patient.getByLabel('Gender').selectOption('Female');
  await patient.getByLabel('WhatsApp Number *').fill('98765 43210');
  await patient.getByRole('button', { name: 'Select a date' }).click();
  await patient.getByRole('button', { name: 'Next month' }).click();
  await patient.getByRole('button', { name: pickerDay(day), exact: true }).click();
  await patient.getByRole('button', { name: '09:00', exact: true }).click();
  await patient.getByLabel('I have a Privilege Card code').check();
  await patient.getByLabel('Coupon Code').fill(COUPON.toLowerCase());
  await patient.getByText('Code applied — offers below.').waitFor();
  await patient.getByText('10% off fillings').waitFor();
  await patient.getByRole('button', { name: 'Book Appointment' }).click();
  const confirmation = patient.getByRole('dialog', { name: 'Appointment Requested!' });
  await confirmation.getByText(/Thanks for booking with Smile Dental\./).waitFor();

  // The clinic's screens follow without a reload.
  await dashboard.getByRole('button', { name: 'Appointments 1' }).waitFor();
  await dashboard.getByTestId('pending-count').filter({ hasText: '1' }).waitFor();
  await dashboard.getByRole('button', { name: 'Notifications' }).click();
  await dashboard.getByRole('button', { name: /New Booking: Meera Iyer/ }).waitFor();
  await calendar.getByRole('button', { name: '9:00 AM Meera Iyer' }).waitFor();

  const [appointment] = await api(
    server,
    'GET',
    `/rest/v1/appointments?select=status,source,date,time,notes,doctor_id&clinic_id=eq.${owner.clinicId}`,
    { token: owner.token },
  );
  assert.equal(appointment.status, 'pending');
  assert.equal(appointment.source, 'online');
  assert.equal(appointment.date, day);
  assert.equal(appointment.time.slice(0, 5), '09:00');
  assert.equal(appointment.doctor_id, null);
  assert.equal(appointment.notes, 'Privilege Card PC-12345: Free scaling, 10% off fillings');
  const [patientRow] = await api(server, 'GET', '/rest/v1/patients?select=name,phone,age,gender', {
    token: owner.token,
  });
  assert.deepEqual(patientRow, {
    name: 'Meera Iyer',
    phone: '9876543210',
    age: 34,
    gender: 'female',
  });

  // The one doctor is now busy at 09:00 on that day: the page no longer offers it.
  await confirmation.getByRole('button', { name: 'Book Another Appointment' }).click();
  await patient.reload();
  await patient.getByRole('button', { name: 'Select a date' }).click();
  await patient.getByRole('button', { name: 'Next month' }).click();
  await patient.getByRole('button', { name: pickerDay(day), exact: true }).click();
  await patient.getByRole('button', { name: '09:30', exact: true }).waitFor();
  assert.equal(await patient.getByRole('button', { name: '09:00', exact: true }).count(), 0);

  // The coupon was redeemed once; a second redeem of it is refused.
  let coupon;
  for (let attempt = 0; attempt < 50; attempt += 1) {
    [coupon] = await api(server, 'GET', '/rest/v1/privilege_coupons?select=is_used,used_by_name', {
      token: owner.token,
    });
    if (coupon.is_used) break;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.deepEqual(coupon, { is_used: true, used_by_name: 'Meera Iyer' });
  const again = await call(server, 'POST', '/rest/v1/rpc/redeem_privilege_coupon', {
    body: { p_slug: SLUG, p_code: COUPON, p_name: 'Meera Iyer', p_phone: '9876543210' },
  });
  assert.equal(again.body, false);
  const checked = await call(server, 'POST', '/rest/v1/rpc/check_privilege_coupon', {
    body: { p_slug: SLUG, p_code: COUPON },
  });
  assert.deepEqual(checked.body, [{ valid: false, reason: 'This code has already been used.' }]);

  // The page sent the patient's confirmation and the clinic's alert (only these kinds: the
  // day's scheduled sends go out too once the server starts after their time of day).
  const sent = async () =>
    (
      await api(
        server,
        'GET',
        '/rest/v1/message_logs?select=event_key,recipient&event_key=in.(appointment_booked,new_online_booking_alert)',
        { token: owner.token },
      )
    ).map((row) => `${row.event_key}>${row.recipient}`);
  let messages = [];
  for (let attempt = 0; attempt < 50 && messages.length < 2; attempt += 1) {
    messages = await sent();
    if (messages.length < 2) await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.ok(
    messages.some((m) => m.startsWith('appointment_booked>') && m.endsWith('9876543210')),
    `messages: ${messages}`,
  );
  assert.ok(messages.includes(`new_online_booking_alert>${CLINIC_PHONE}`), `messages: ${messages}`);

  await patient.close();
  await calendar.close();
  await dashboard.close();
});
