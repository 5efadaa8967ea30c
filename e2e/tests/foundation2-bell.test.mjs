// A pending booking made through the backend reaches the bell without a reload, and
// accepting it confirms the appointment.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import { api, createOwner, createPatient, signIn, skipSetupOffer } from './fixtures.mjs';

let server;
let browser;
let owner;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  owner = await createOwner(server);
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

test('a new booking appears in the bell live and can be accepted', async () => {
  const page = await signIn(server, browser, owner.email);
  await skipSetupOffer(page);
  const bell = page.getByRole('button', { name: 'Notifications' });
  await bell.click();
  await page.getByText('No new appointment requests.').waitFor();
  await bell.click();

  const patientId = await createPatient(server, owner, 'Meera Iyer');
  const [booking] = await api(server, 'POST', '/rest/v1/appointments?select=id', {
    token: owner.token,
    prefer: 'return=representation',
    body: {
      clinic_id: owner.clinicId,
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
    server,
    'GET',
    `/rest/v1/appointments?select=status&id=eq.${booking.id}`,
    {
      token: owner.token,
    },
  );
  assert.equal(stored.status, 'confirmed');
  await page.close();
});
