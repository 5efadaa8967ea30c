// A calendar whose live-update socket the server closes catches up on its own: a booking made
// while the socket was away shows once the page has joined again, without a reload.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { api, signIn } from './fixtures.mjs';
import { todayKey } from '../support/patients.mjs';
import { clinicSuite } from '../support/suite.mjs';

const PATIENT = 'Farah Siddiqui';
const CALENDAR_TOPIC = 'appointments-page:appointments';

const suite = clinicSuite({ owner: { settings: { phone: '919000000000' } } });

test('a booking made while the socket was closed shows after the rejoin', async () => {
  const { server, owner } = suite;
  const [doctor] = await api(server, 'POST', '/rest/v1/doctors', {
    token: owner.token,
    prefer: 'return=representation',
    body: { clinic_id: owner.clinicId, name: 'Asha Rao', specialization: 'Endodontics' },
  });
  const [patient] = await api(server, 'POST', '/rest/v1/patients', {
    token: owner.token,
    prefer: 'return=representation',
    body: { clinic_id: owner.clinicId, name: PATIENT, phone: '9123456780' },
  });

  // The page's timers run on a clock the test moves, so neither the reconnect nor the
  // calendar's periodic reload happens unless the test lets time pass.
  await suite.browser.context.clock.install();
  const page = await signIn(server, suite.browser, owner.email);
  // The calendar's channel must have joined before the restart, or its first join would
  // come after the booking and read nothing again. Every socket the page opens is watched: the
  // first may be the one the page opened on signing in, which closes as the calendar loads.
  const joined = new Promise((resolve) => {
    page.on('websocket', (socket) => {
      socket.on('framereceived', ({ payload }) => {
        const message = JSON.parse(String(payload));
        if (message.type === 'subscribed' && message.topic === CALENDAR_TOPIC) resolve(socket);
      });
    });
  });
  await page.goto(`${server.url}/appointment`);
  await page.getByRole('heading', { name: 'Appointments' }).waitFor();
  const socket = await joined;
  await page.clock.pauseAt(Date.now() + 2000);

  const closed = new Promise((resolve) => socket.on('close', resolve));
  await server.restart();
  await closed;
  await api(server, 'POST', '/rest/v1/appointments', {
    token: owner.token,
    body: {
      clinic_id: owner.clinicId,
      patient_id: patient.id,
      doctor_id: doctor.id,
      date: todayKey(),
      time: '11:00',
      duration_minutes: 30,
      status: 'confirmed',
      source: 'walk-in',
    },
  });
  const booking = page.getByTestId('appointment-block').filter({ hasText: PATIENT });
  assert.equal(await booking.count(), 0, 'the booking was made while the socket was away');

  // The first reconnection attempt is due a second after the page handles the close. On a
  // loaded machine that handling may come after a step of the clock, so step until it shows.
  for (let step = 0; ; step += 1) {
    await page.clock.runFor(1000);
    const shown = await booking
      .waitFor({ timeout: 3000 })
      .then(() => true)
      .catch((error) => {
        if (step >= 5) throw error;
        return false;
      });
    if (shown) break;
  }
  assert.equal(new URL(page.url()).pathname, '/appointment');
});
