// The calendar going back over a year of bookings in Chromium against a real veltrano-server:
// each month it reaches shows the bookings of its days as the database holds them, whether
// reached one click at a time or by quick clicks whose reads overtake each other, and the
// team counts stay those of every booking.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import { api, createOwner, signIn } from './fixtures.mjs';

const pad = (n) => String(n).padStart(2, '0');
const dateKey = (d) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;

let server;
let browser;
let owner;
/** Bookings per date key, as seeded. */
const perDay = new Map();

/** Thirteen months back to today, Monday to Saturday, 0 to 6 bookings a day by its date. */
async function seedYear() {
  const [asha, ravi] = await api(server, 'POST', '/rest/v1/doctors?select=id', {
    token: owner.token,
    prefer: 'return=representation',
    body: [
      { clinic_id: owner.clinicId, name: 'Asha Rao' },
      { clinic_id: owner.clinicId, name: 'Ravi Iyer' },
    ],
  });
  const patients = await api(server, 'POST', '/rest/v1/patients?select=id', {
    token: owner.token,
    prefer: 'return=representation',
    body: Array.from({ length: 40 }, (_, i) => ({
      clinic_id: owner.clinicId,
      name: `Patient ${pad(i)}`,
      phone: String(9100000000 + i),
    })),
  });
  const now = new Date();
  const rows = [];
  for (let d = new Date(now.getFullYear() - 1, now.getMonth() - 1, 1); d <= now;) {
    const count = d.getDay() === 0 ? 0 : (d.getDate() * 5 + d.getMonth()) % 7;
    for (let slot = 0; slot < count; slot++) {
      rows.push({
        clinic_id: owner.clinicId,
        patient_id: patients[(rows.length * 7) % patients.length].id,
        doctor_id: slot % 3 === 2 ? null : [asha.id, ravi.id][slot % 2],
        date: dateKey(d),
        time: `${pad(9 + slot)}:00`,
        duration_minutes: 30,
        status: slot % 2 ? 'confirmed' : 'completed',
        source: 'walk-in',
      });
    }
    if (count) perDay.set(dateKey(d), count);
    d = new Date(d.getFullYear(), d.getMonth(), d.getDate() + 1);
  }
  for (let i = 0; i < rows.length; i += 500) {
    await api(server, 'POST', '/rest/v1/appointments', {
      token: owner.token,
      body: rows.slice(i, i + 500),
    });
  }
  return { rows, asha, ravi };
}

let seeded;

before(async () => {
  server = await startServer();
  owner = await createOwner(server);
  seeded = await seedYear();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

/** What the month grid shows in each day: its bookings as drawn and as "+N more". */
const monthFigures = (page) =>
  page.evaluate(() =>
    Object.fromEntries(
      [...document.querySelectorAll('[data-testid^="month-day-"]')].map((cell) => {
        const drawn = cell.querySelectorAll('button').length;
        const more = /\+(\d+) more/.exec(cell.textContent);
        return [
          cell.dataset.testid.slice('month-day-'.length),
          drawn + (more ? Number(more[1]) : 0),
        ];
      }),
    ),
  );

/** Waits for the month titled `title` to be read and checks every day of its grid. */
async function checkMonth(page, monthsBack) {
  const title = await page.evaluate((back) => {
    const now = new Date();
    return new Date(now.getFullYear(), now.getMonth() - back, 1).toLocaleDateString('en-IN', {
      month: 'long',
      year: 'numeric',
    });
  }, monthsBack);
  await page.getByRole('heading', { name: title }).waitFor();
  await page.waitForFunction(
    () => document.querySelector('button[aria-label="Refresh"]')?.disabled === false,
  );
  const shown = await monthFigures(page);
  const days = Object.keys(shown);
  assert.equal(days.length, 42);
  const expected = Object.fromEntries(days.map((day) => [day, perDay.get(day) ?? 0]));
  assert.deepEqual(shown, expected, `the days of ${title}`);
}

test('going back over a year keeps every month its figures', async () => {
  const page = await signIn(server, browser, owner.email);
  page.setDefaultTimeout(20000);
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto(`${server.url}/appointment`);
  await page.getByRole('button', { name: 'Month', exact: true }).click();
  await checkMonth(page, 0);

  const previous = page.getByRole('button', { name: 'Previous', exact: true });
  for (let back = 1; back <= 12; back++) {
    await previous.click();
    await checkMonth(page, back);
  }

  // Quick clicks forward: each read is overtaken by the next and the last month is right.
  const next = page.getByRole('button', { name: 'Next', exact: true });
  for (let i = 0; i < 12; i++) await next.click({ delay: 0 });
  await checkMonth(page, 0);

  // The team list keeps the server's counts of every booking, whatever month is shown.
  const counted = (doctor) => seeded.rows.filter((row) => row.doctor_id === doctor).length;
  const entry = (name) =>
    page
      .getByRole('complementary', { name: 'Calendar filters' })
      .locator('label', { hasText: name });
  assert.equal(await entry('Dr. Asha Rao').textContent(), `Dr. Asha Rao${counted(seeded.asha.id)}`);
  assert.equal(
    await entry('Dr. Ravi Iyer').textContent(),
    `Dr. Ravi Iyer${counted(seeded.ravi.id)}`,
  );
  assert.equal(await entry('Unassigned').textContent(), `Unassigned${counted(null)}`);
});
