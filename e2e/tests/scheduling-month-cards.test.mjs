// The month view against a real veltrano-server in Chromium: each day shows its first two
// bookings by time and "+N more" for the rest, as the database holds them, through the doctor
// filter too; and the month reads the server's day figures, never every booking of its days.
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
let rows;
let asha;

/** This month's days, 0 to 8 bookings each, written latest time first; some cancelled. */
async function seedMonth() {
  const doctors = await api(server, 'POST', '/rest/v1/doctors?select=id', {
    token: owner.token,
    prefer: 'return=representation',
    body: [
      { clinic_id: owner.clinicId, name: 'Asha Rao' },
      { clinic_id: owner.clinicId, name: 'Ravi Iyer' },
    ],
  });
  asha = doctors[0];
  const patients = await api(server, 'POST', '/rest/v1/patients?select=id,name', {
    token: owner.token,
    prefer: 'return=representation',
    body: Array.from({ length: 30 }, (_, i) => ({
      clinic_id: owner.clinicId,
      name: `Patient ${pad(i)}`,
      phone: String(9200000000 + i),
    })),
  });
  const now = new Date();
  rows = [];
  for (let day = 1; day <= 28; day++) {
    const date = dateKey(new Date(now.getFullYear(), now.getMonth(), day));
    for (let slot = (day * 3) % 9; slot-- > 0;) {
      const patient = patients[(day * 7 + slot) % patients.length];
      rows.push({
        clinic_id: owner.clinicId,
        patient_id: patient.id,
        name: patient.name,
        doctor_id: slot % 3 === 2 ? null : doctors[slot % 2].id,
        date,
        time: `${pad(9 + slot)}:${slot % 2 ? '30' : '00'}`,
        duration_minutes: 30,
        status: slot % 4 === 3 ? 'cancelled' : 'confirmed',
        source: 'walk-in',
      });
    }
  }
  await api(server, 'POST', '/rest/v1/appointments', {
    token: owner.token,
    body: rows.map(({ name: _name, ...row }) => row),
  });
}

before(async () => {
  server = await startServer();
  owner = await createOwner(server);
  await seedMonth();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

/** Each day of the grid as drawn: its cards' text and its "+N more". */
const drawnDays = (page) =>
  page.evaluate(() =>
    Object.fromEntries(
      [...document.querySelectorAll('[data-testid^="month-day-"]')].map((cell) => [
        cell.dataset.testid.slice('month-day-'.length),
        {
          cards: [...cell.querySelectorAll('button')].map((b) => b.textContent.trim()),
          more: /\+(\d+) more/.exec(cell.textContent)?.[1] ?? null,
        },
      ]),
    ),
  );

/** What each day of the seeded month should show, with `shown` deciding which bookings count. */
function expectedDays(shown) {
  const byDay = new Map();
  for (const row of rows.filter(shown)) byDay.set(row.date, [...(byDay.get(row.date) ?? []), row]);
  const out = {};
  for (const [date, list] of byDay) {
    const sorted = [...list].sort((a, b) => a.time.localeCompare(b.time));
    out[date] = {
      names: sorted.slice(0, 2).map((row) => row.name),
      more: list.length > 2 ? String(list.length - 2) : null,
    };
  }
  return out;
}

async function checkDays(page, shown) {
  await page.waitForFunction(
    () => document.querySelector('button[aria-label="Refresh"]')?.disabled === false,
  );
  const drawn = await drawnDays(page);
  for (const [date, expected] of Object.entries(expectedDays(shown))) {
    const day = drawn[date];
    assert.equal(day.more, expected.more, `${date} +N more`);
    assert.equal(day.cards.length, expected.names.length, date);
    day.cards.forEach((text, i) => assert.ok(text.endsWith(expected.names[i]), `${date}: ${text}`));
  }
  for (const [date, day] of Object.entries(drawn))
    if (!expectedDays(shown)[date]) assert.deepEqual(day, { cards: [], more: null }, date);
}

test("the month shows each day's first two bookings and +N more, through the filter", async () => {
  const page = await signIn(server, browser, owner.email);
  page.setDefaultTimeout(20000);
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto(`${server.url}/appointment`);
  await page.waitForFunction(
    () => document.querySelector('button[aria-label="Refresh"]')?.disabled === false,
  );
  const rowReads = [];
  page.on('request', (request) => {
    if (/\/rest\/v1\/appointments\?/.test(request.url()) && request.method() === 'GET')
      rowReads.push(request.url());
  });
  await page.getByRole('button', { name: 'Month', exact: true }).click();
  await checkDays(page, () => true);

  const refiltered = page.waitForResponse((r) => r.url().includes('/rpc/calendar_days'));
  await page
    .getByRole('complementary', { name: 'Calendar filters' })
    .getByRole('checkbox', { name: /Asha Rao/ })
    .click();
  await refiltered;
  await checkDays(page, (row) => row.doctor_id !== asha.id);
  assert.deepEqual(rowReads, [], 'the month view read no booking rows');
});
