// Clock-in and clock-out from the account menu, fenced by the clinic's pin through the
// browser's real geolocation. Chromium against a real veltrano-server.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { ANON_KEY, startServer } from '../harness/server.mjs';

const PASSWORD = 'correct-horse-42';
const PIN = { latitude: 12.9716, longitude: 77.5946 };
/** About 1.1 km north of the pin. */
const FAR = { latitude: 12.9816, longitude: 77.5946 };

let server;
let browser;

async function api(method, route, { token, body } = {}) {
  const headers = { apikey: ANON_KEY, 'Content-Type': 'application/json' };
  if (token) headers.Authorization = `Bearer ${token}`;
  const res = await fetch(server.url + route, {
    method,
    headers,
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  assert.ok(res.ok, `${method} ${route} answered ${res.status}: ${text}`);
  return text ? JSON.parse(text) : null;
}

async function createOwnerWithPin() {
  const email = `owner-${randomUUID().slice(0, 8)}@clinic.test`;
  const { user, session } = await api('POST', '/auth/v1/signup', {
    body: { email, password: PASSWORD, data: { first_name: 'Asha', last_name: 'Rao' } },
  });
  const token = session.access_token;
  const clinicId = randomUUID();
  await api('POST', '/rest/v1/clinics', { token, body: { id: clinicId, name: 'Smile Dental' } });
  await api('POST', '/rest/v1/clinic_members', {
    token,
    body: { clinic_id: clinicId, user_id: user.id, role: 'admin' },
  });
  await api('POST', '/rest/v1/staff', {
    token,
    body: { clinic_id: clinicId, user_id: user.id, name: 'Asha Rao', role: 'admin', email },
  });
  await api('POST', '/rest/v1/clinic_settings', {
    token,
    body: {
      clinic_id: clinicId,
      clinic_name: 'Smile Dental',
      location_lat: PIN.latitude,
      location_lng: PIN.longitude,
      location_radius_meters: 200,
    },
  });
  return { email, token };
}

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

test('the owner clocks in only near the pin, then clocks out for the day', async () => {
  const owner = await createOwnerWithPin();
  await browser.context.grantPermissions(['geolocation'], { origin: server.url });
  await browser.context.setGeolocation(FAR);
  const page = await browser.newPage();
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto(`${server.url}/login`);
  await page.getByLabel('Email').fill(owner.email);
  await page.getByLabel('Password').fill(PASSWORD);
  await page.getByRole('button', { name: 'Login' }).click();
  await page.waitForURL(`${server.url}/home`);
  // Away from the dashboard, whose set-up offer covers the page for a new clinic.
  await page.goto(`${server.url}/profile`);

  await page.getByRole('button', { name: 'Account menu' }).click();
  const toggle = page.getByRole('switch', { name: 'Clock in' });
  await toggle.click();
  await page.getByText(/^Too far from the clinic \(\d+m away\) — could not clock in\.$/).waitFor();
  await page.getByRole('switch', { name: 'Clock in', checked: false }).waitFor();

  await browser.context.setGeolocation(PIN);
  await page.getByRole('switch', { name: 'Clock in', checked: false }).click();
  await page.getByText('Clocked in.', { exact: true }).waitFor();

  const today = await page.evaluate(() => {
    const now = new Date();
    const pad = (n) => String(n).padStart(2, '0');
    return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
  });
  const [row] = await api('GET', '/rest/v1/attendance?select=*', { token: owner.token });
  assert.equal(row.date, today);
  assert.equal(row.status, 'present');
  assert.equal(row.clock_out_at, null);
  assert.ok(row.clock_in_distance_meters < 1, `distance ${row.clock_in_distance_meters}`);

  // The owner may clock out from anywhere.
  await browser.context.setGeolocation(FAR);
  await page.getByRole('switch', { name: 'Clock out' }).click();
  await page.getByText('Clocked out.', { exact: true }).waitFor();
  await page.getByRole('switch', { name: 'Clock in', disabled: true }).waitFor();
  const [closed] = await api('GET', '/rest/v1/attendance?select=*', { token: owner.token });
  assert.ok(closed.clock_out_at, 'the clock-out is stored');

  await page.reload();
  await page.getByRole('button', { name: 'Account menu' }).click();
  await page.getByRole('switch', { name: 'Clock in', disabled: true }).waitFor();
  await page.close();
});
