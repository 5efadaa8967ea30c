// Clock-in and clock-out from the account menu, fenced by the clinic's pin through the
// browser's real geolocation. Chromium against a real veltrano-server.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import { api, createOwner, submitSignIn } from './fixtures.mjs';

const PIN = { latitude: 12.9716, longitude: 77.5946 };
/** About 1.1 km north of the pin. */
const FAR = { latitude: 12.9816, longitude: 77.5946 };

let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

test('the owner clocks in only near the pin, then clocks out for the day', async () => {
  const owner = await createOwner(server, {
    settings: {
      location_lat: PIN.latitude,
      location_lng: PIN.longitude,
      location_radius_meters: 200,
    },
  });
  await browser.context.grantPermissions(['geolocation'], { origin: server.url });
  await browser.context.setGeolocation(FAR);
  const page = await browser.newPage();
  await page.setViewportSize({ width: 1280, height: 800 });
  await submitSignIn(server, page, { email: owner.email });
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
  const [row] = await api(server, 'GET', '/rest/v1/attendance?select=*', { token: owner.token });
  assert.equal(row.date, today);
  assert.equal(row.status, 'present');
  assert.equal(row.clock_out_at, null);
  assert.ok(row.clock_in_distance_meters < 1, `distance ${row.clock_in_distance_meters}`);

  // The owner may clock out from anywhere.
  await browser.context.setGeolocation(FAR);
  await page.getByRole('switch', { name: 'Clock out' }).click();
  await page.getByText('Clocked out.', { exact: true }).waitFor();
  await page.getByRole('switch', { name: 'Clock in', disabled: true }).waitFor();
  const [closed] = await api(server, 'GET', '/rest/v1/attendance?select=*', { token: owner.token });
  assert.ok(closed.clock_out_at, 'the clock-out is stored');

  await page.reload();
  await page.getByRole('button', { name: 'Account menu' }).click();
  await page.getByRole('switch', { name: 'Clock in', disabled: true }).waitFor();
  await page.close();
});
