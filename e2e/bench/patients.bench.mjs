// Patient register benchmark: 50,000 patients and 50,000 branch appointments, Chromium
// against the real server. Measures the load to the first drawn rows, a keystroke of the
// All tab's search (and the longest main-thread task around it), the CSV export, the
// pickers' REST search (name or phone ilike, limit 20), and a 10,000-row file read,
// previewed and imported one insert at a time.
//
// Run (after `npm run build` and building veltrano-server):
//   node e2e/bench/patients.bench.mjs
import { randomUUID } from 'node:crypto';

import { launchBrowser } from '../harness/browser.mjs';
import { ANON_KEY, startServer } from '../harness/server.mjs';
import { keystrokeToPaint, median } from '../support/benchTiming.mjs';
import { createOwner, signIn } from '../tests/fixtures.mjs';

const PATIENTS = 50_000;
const APPOINTMENTS = 50_000;
const IMPORT_ROWS = 10_000;
const SEARCHES = 500;

const server = await startServer();
const browser = await launchBrowser();

async function post(route, token, body) {
  const res = await fetch(server.url + route, {
    method: 'POST',
    headers: {
      apikey: ANON_KEY,
      Authorization: `Bearer ${token}`,
      'Content-Type': 'application/json',
      Prefer: 'return=representation',
    },
    body: JSON.stringify(body),
  });
  if (!res.ok)
    throw new Error(`${route} answered ${res.status}: ${(await res.text()).slice(0, 300)}`);
  return res.json();
}

const pad = (n) => String(n).padStart(2, '0');
const dateKey = (d) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
const ms = (n) => `${n.toFixed(1)} ms`;
const figures = {};

try {
  const owner = await createOwner(server);
  const ids = [];
  for (let start = 0; start < PATIENTS; start += 1000) {
    const batch = Array.from({ length: 1000 }, (_, k) => {
      const i = start + k;
      return {
        clinic_id: owner.clinicId,
        name: `Patient ${i} ${randomUUID().slice(0, 6)}`,
        phone: String(9000000000 + i),
        gender: i % 2 ? 'male' : 'female',
        age: 20 + (i % 60),
        treatment: i % 3 ? 'Cleaning' : 'Root canal',
        address: `${i} Main Road, Pune`,
      };
    });
    ids.push(...(await post('/rest/v1/patients?select=id', owner.token, batch)).map((r) => r.id));
  }
  const first = new Date();
  first.setDate(first.getDate() - 300);
  for (let start = 0; start < APPOINTMENTS; start += 1000) {
    const batch = Array.from({ length: 1000 }, (_, k) => {
      const i = start + k;
      const day = new Date(first.getFullYear(), first.getMonth(), first.getDate() + (i % 365));
      // Past visits are done (a few cancelled), the coming ones booked: as a clinic's book reads.
      const past = day < new Date();
      const status = past ? (i % 20 === 0 ? 'cancelled' : 'completed') : 'confirmed';
      return {
        clinic_id: owner.clinicId,
        patient_id: ids[(i * 7919) % ids.length],
        date: dateKey(day),
        time: `${pad(9 + (i % 10))}:00`,
        status,
      };
    });
    await post('/rest/v1/appointments?select=id', owner.token, batch);
  }

  // The pickers' search: name or phone contains the typed text, 20 rows at most.
  const searchTimes = [];
  for (let i = 0; i < SEARCHES; i += 1) {
    const text = i % 2 ? `atient ${(i * 97) % PATIENTS}` : String(900000 + ((i * 131) % 99999));
    const or = `(name.ilike.*${text}*,phone.ilike.*${text}*)`;
    const route = `/rest/v1/patients?select=id,name,phone&or=${encodeURIComponent(or)}&limit=20`;
    const t0 = performance.now();
    const res = await fetch(server.url + route, {
      headers: { apikey: ANON_KEY, Authorization: `Bearer ${owner.token}` },
    });
    await res.json();
    searchTimes.push(performance.now() - t0);
  }
  searchTimes.sort((a, b) => a - b);
  figures['REST search p50'] = ms(searchTimes[Math.floor(SEARCHES * 0.5)]);
  figures['REST search p99'] = ms(searchTimes[Math.floor(SEARCHES * 0.99)]);

  const page = await signIn(server, browser, owner.email);
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.addInitScript(() => {
    window.__longTasks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.__longTasks.push(entry.duration);
    }).observe({ type: 'longtask', buffered: true });
  });

  // Load to the first drawn rows, on the All tab.
  const loadStart = Date.now();
  await page.goto(`${server.url}/patients`);
  await page.getByRole('tab', { name: 'All Patients' }).click();
  await page.getByRole('row').nth(1).waitFor();
  figures['load to first rows'] = ms(Date.now() - loadStart);
  figures['rows drawn of 50,000'] = String(await page.getByRole('row').count());

  // A keystroke: from the input event to the next frame painted.
  const search = page.getByRole('searchbox', { name: 'Search patients' });
  const keystrokes = [];
  await page.evaluate(() => (window.__longTasks = []));
  for (const text of ['4', '42', '421', '4211', '', 'p', 'pa', 'pat', '9', '98', '']) {
    await search.focus();
    keystrokes.push(await keystrokeToPaint(page, 'input[name="patient-search-nofill"]', text));
  }
  const longest = await page.evaluate(() => Math.max(0, ...window.__longTasks));
  figures['search keystroke, median of 11'] = ms(median(keystrokes));
  figures['search keystroke, worst of 11'] = ms(Math.max(...keystrokes));
  // Only tasks over 50 ms are reported as long; none gives 0.
  figures['longest task around the keystrokes'] = ms(longest);

  // The CSV export: from the click to the download.
  await page.getByRole('button', { name: 'More' }).click();
  const downloading = page.waitForEvent('download');
  const exportStart = Date.now();
  await page.getByRole('menuitem', { name: /Export to CSV/ }).click();
  await downloading;
  figures['CSV export of 50,000'] = ms(Date.now() - exportStart);

  // A 10,000-row file: read and previewed, then imported one insert at a time.
  const lines = ['Name,Gender,Age,Phone Number,Treatment,Registered Date'];
  for (let i = 0; i < IMPORT_ROWS; i += 1) {
    lines.push(`Imported ${i},female,${20 + (i % 50)},${8000000000 + i},Cleaning,2024-05-01`);
  }
  await page.getByRole('button', { name: 'More' }).click();
  await page.getByRole('menuitem', { name: /Import patients/ }).click();
  const dialog = page.getByRole('dialog', { name: 'Add Patients' });
  await dialog.getByRole('button', { name: /Import from CSV/ }).click();
  const previewStart = Date.now();
  await dialog.getByLabel('CSV file').setInputFiles({
    name: 'big.csv',
    mimeType: 'text/csv',
    buffer: Buffer.from(lines.join('\n')),
  });
  await dialog.getByText(`${IMPORT_ROWS} ready to import`).waitFor();
  figures['10,000-row file read and previewed'] = ms(Date.now() - previewStart);

  await page.evaluate(() => (window.__longTasks = []));
  const importStart = Date.now();
  await dialog.getByRole('button', { name: `Import ${IMPORT_ROWS} patients` }).click();
  await dialog.getByText(/of 10000 added/).waitFor();
  // The page stays responsive: a frame is painted promptly while the inserts run.
  const frameGap = await page.evaluate(
    () =>
      new Promise((resolve) => {
        const t0 = performance.now();
        requestAnimationFrame(() => resolve(performance.now() - t0));
      }),
  );
  await page
    .getByText(`Imported ${IMPORT_ROWS} patients successfully.`)
    .waitFor({ timeout: 120_000 });
  figures['10,000 inserts one at a time'] = ms(Date.now() - importStart);
  figures['frame during the import'] = ms(frameGap);
  figures['longest task during the import'] = ms(
    await page.evaluate(() => Math.max(0, ...window.__longTasks)),
  );

  for (const [what, value] of Object.entries(figures)) console.log(`${what.padEnd(40)} ${value}`);
} finally {
  await browser.close();
  await server.stop();
}
