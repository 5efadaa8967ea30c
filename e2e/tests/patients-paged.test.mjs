// The patients list of a clinic of a few hundred patients, read a page at a time from the real
// server: scrolled to its end, searched, and exported whole.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { downloadedText } from '../harness/browser.mjs';
import { insertPatients, openPatients } from '../support/patients.mjs';
import { clinicSuite } from '../support/suite.mjs';
import { api, signIn } from './fixtures.mjs';

const COUNT = 420;
let page;
// The clinic's patients as the list orders them: newest first, then by id.
let ordered;
// The list procedure's page reads the page sent.
const pageReads = [];

const suite = clinicSuite({
  setUp: async ({ server, browser, owner }) => {
    await insertPatients(
      server,
      owner,
      Array.from({ length: COUNT }, (_, i) => ({
        name: `Paged Person ${i + 1}`,
        phone: String(9200000000 + i),
        gender: i % 2 ? 'female' : 'male',
      })),
    );
    ordered = await api(
      server,
      'GET',
      `/rest/v1/patients?select=id,name&clinic_id=eq.${owner.clinicId}&order=created_at.desc,id.asc`,
      { token: owner.token },
    );
    page = await signIn(server, browser, owner.email);
    page.on('request', (request) => {
      if (request.url().includes('/rest/v1/rpc/patient_list_page'))
        pageReads.push(request.postDataJSON());
    });
  },
});

const table = () => page.getByRole('table');

/** Scrolls the list's box to its end until the named row is drawn. */
async function scrollUntil(name) {
  const row = page.getByRole('row').filter({ has: page.getByText(name, { exact: true }) });
  for (let i = 0; i < 40 && !(await row.isVisible()); i++) {
    await table().evaluate((t) => {
      const box = t.parentElement;
      box.scrollTop = box.scrollHeight;
    });
    await page.waitForTimeout(150);
  }
  await row.waitFor();
  return row;
}

test('the All tab reads a page at a time and scrolls to the oldest patient', async () => {
  pageReads.length = 0;
  await openPatients(suite.server, page);
  await page.getByText(`${COUNT} patients`).waitFor();
  const oldest = ordered.at(-1).name;
  const row = await scrollUntil(oldest);
  assert.equal(await row.getByRole('cell').first().textContent(), `1000${COUNT}`);
  const allTab = pageReads.filter((args) => args.p_day === null);
  assert.ok(allTab.length >= COUNT / 50, `${allTab.length} pages read`);
  assert.ok(allTab.every((args) => args.p_limit <= 50));
  // Each page after a row numbers on from that row's place, so the server counts nothing.
  const after = allTab.filter((args) => args.p_after_id);
  assert.ok(after.length >= COUNT / 50 - 1, `${after.length} pages after a row`);
  assert.ok(after.every((args) => Number.isSafeInteger(args.p_after_place)));
  assert.equal(await table().getAttribute('aria-rowcount'), String(COUNT + 1));
});

test("a search is asked of the server and keeps each patient's number", async () => {
  await openPatients(suite.server, page);
  await page.getByRole('searchbox', { name: 'Search patients' }).fill('person 41');
  // "Paged Person 41" and "Paged Person 410" to "419".
  await page.waitForFunction(
    () => document.querySelector('table')?.getAttribute('aria-rowcount') === '12',
  );
  const names = (await page.getByRole('row').allTextContents()).slice(1);
  assert.equal(names.length, 11);
  assert.ok(names.every((text) => /Paged Person 41/.test(text)));
  const place = ordered.findIndex((p) => p.name === 'Paged Person 41') + 1;
  const row = page
    .getByRole('row')
    .filter({ has: page.getByText('Paged Person 41', { exact: true }) });
  assert.equal(await row.getByRole('cell').first().textContent(), `1000${place}`);
  assert.ok(pageReads.some((args) => args.p_search === 'person 41'));
});

test('the export writes every patient, in pages, newest first', async () => {
  await openPatients(suite.server, page);
  const downloading = page.waitForEvent('download');
  await page.getByRole('button', { name: 'More' }).click();
  await page.getByRole('menuitem', { name: /Export to CSV/ }).click();
  const download = await downloading;
  await page.getByText('Patients exported successfully.').waitFor();
  const lines = (await downloadedText(download)).split('\n');
  assert.equal(lines.length, COUNT + 1);
  assert.equal(lines[1].split(',').slice(0, 2).join(','), `"10001","${ordered[0].name}"`);
  assert.equal(
    lines.at(-1).split(',').slice(0, 2).join(','),
    `"1000${COUNT}","${ordered.at(-1).name}"`,
  );
});
