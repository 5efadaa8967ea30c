// A manager marks a day, corrects it and exports the week.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import { downloaded, openAdmin } from '../support/staff.mjs';
import { createOwner, createReceptionist, signIn } from './fixtures.mjs';

// The browser and this process share the machine's zone, so both see the same week.
const dayKey = (d) =>
  `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
const today = new Date();
const TODAY = (today.getDay() + 6) % 7;
const WEEK = Array.from({ length: 7 }, (_, i) =>
  dayKey(new Date(today.getFullYear(), today.getMonth(), today.getDate() - TODAY + i)),
);

let server;
let browser;
let owner;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  owner = await createOwner(server);
  await createReceptionist(server, owner);
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

test('a day is marked, corrected, refused when the times are backwards, and exported', async () => {
  const page = await signIn(server, browser, owner.email);
  await openAdmin(server, page, '/admin/staff');
  await page.getByRole('tab', { name: 'Attendance' }).click();
  await page.getByRole('button', { name: `Mark Ravi Desk ${WEEK[TODAY]}` }).waitFor();
  // Tomorrow cannot be marked yet.
  if (TODAY < 6) {
    assert.equal(
      await page.getByRole('button', { name: `Mark Ravi Desk ${WEEK[TODAY + 1]}` }).count(),
      0,
    );
  }

  await page.getByRole('button', { name: `Mark Ravi Desk ${WEEK[TODAY]}` }).click();
  let dialog = page.getByRole('dialog', { name: 'Attendance of Ravi Desk' });
  await dialog.getByLabel('Clock in').fill('09:00');
  await dialog.getByLabel('Clock out').fill('17:30');
  await dialog.getByRole('button', { name: 'Save' }).click();
  await dialog.waitFor({ state: 'detached' });
  const cell = page.getByRole('button', { name: `Ravi Desk ${WEEK[TODAY]}: Present` });
  await cell.waitFor();
  await page
    .getByRole('row', { name: /Ravi Desk/ })
    .getByText('8h 30m')
    .waitFor();

  await cell.click();
  dialog = page.getByRole('dialog', { name: 'Attendance of Ravi Desk' });
  await dialog.getByRole('button', { name: 'Late' }).click();
  await dialog.getByLabel('Clock out').fill('08:00');
  await dialog.getByRole('button', { name: 'Save' }).click();
  await dialog.getByText('Clock out must be after clock in.').waitFor();
  await dialog.getByLabel('Clock out').fill('17:00');
  await dialog.getByRole('button', { name: 'Save' }).click();
  await dialog.waitFor({ state: 'detached' });
  await page.getByRole('button', { name: `Ravi Desk ${WEEK[TODAY]}: Late` }).waitFor();
  await page.getByTestId('attendance-totals').getByText('0 present · 1 late · 0 absent').waitFor();

  const file = await downloaded(page, () => page.getByRole('button', { name: 'Export' }).click());
  assert.equal(file.name, `attendance-${WEEK[0]}-to-${WEEK[6]}.csv`);
  const lines = file.text.split('\n');
  assert.equal(lines[0], ['Employee', ...WEEK, 'Present', 'Hours'].map((f) => `"${f}"`).join(','));
  const desk = lines.find((line) => line.startsWith('"Ravi Desk"'));
  const cells = WEEK.map((_, i) => (i === TODAY ? 'Late' : ''));
  assert.equal(
    desk,
    ['Ravi Desk', ...cells, `1/${TODAY + 1}`, '8h 00m'].map((f) => `"${f}"`).join(','),
  );
  await page.close();
});
