// A calendar whose live-update socket the server closes catches up on its own: a booking made
// while the socket was away shows once the page has joined again, without a reload.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { api, signIn } from './fixtures.mjs';
import { todayKey } from '../support/patients.mjs';
import { clinicSuite } from '../support/suite.mjs';

const PATIENT = 'Farah Siddiqui';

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
  await page.goto(`${server.url}/appointment`);
  await page.getByRole('heading', { name: 'Appointments' }).waitFor();
  await page.clock.pauseAt(Date.now() + 2000);

  await server.restart();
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

  // The first reconnection attempt is due a second after the close.
  await page.clock.runFor(1000);
  await booking.waitFor();
  assert.equal(new URL(page.url()).pathname, '/appointment');
});
