// A pending booking made through the backend reaches the bell without a reload, and
// accepting it confirms the appointment.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { clinicSuite } from '../support/suite.mjs';
import { api, createPatient, signIn, skipSetupOffer } from './fixtures.mjs';

const suite = clinicSuite();

test('a new booking appears in the bell live and can be accepted', async () => {
  const page = await signIn(suite.server, suite.browser, suite.owner.email);
  await skipSetupOffer(page);
  const bell = page.getByRole('button', { name: 'Notifications' });
  await bell.click();
  await page.getByText('No new appointment requests.').waitFor();
  await bell.click();

  const patientId = await createPatient(suite.server, suite.owner, 'Meera Iyer');
  const [booking] = await api(suite.server, 'POST', '/rest/v1/appointments?select=id', {
    token: suite.owner.token,
    prefer: 'return=representation',
    body: {
      clinic_id: suite.owner.clinicId,
      patient_id: patientId,
      date: '2030-01-15',
      time: '10:30',
      status: 'pending',
      source: 'online',
    },
  });

  await page.getByTestId('pending-count').filter({ hasText: '1' }).waitFor();
  await bell.click();
  const row = page.getByRole('button', { name: /New Booking: Meera Iyer/ });
  await row.getByText('2030-01-15 at 10:30').waitFor();
  await row.click();

  const sheet = page.getByRole('dialog', { name: 'Appointment Details' });
  await sheet.getByText('New Patient').waitFor();
  await sheet.getByRole('button', { name: 'Accept Appointment' }).click();
  await page.getByText(/^Appointment confirmed/).waitFor();
  await sheet.waitFor({ state: 'detached' });
  await page.getByTestId('pending-count').waitFor({ state: 'detached' });

  const [stored] = await api(
    suite.server,
    'GET',
    `/rest/v1/appointments?select=status&id=eq.${booking.id}`,
    { token: suite.owner.token },
  );
  assert.equal(stored.status, 'confirmed');
  await page.close();
});
