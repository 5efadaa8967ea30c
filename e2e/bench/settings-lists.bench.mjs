// Control Center benchmark: a price list of 5,000 treatments and a catalogue of 2,000 drugs in
// Chromium against the real server. Measures one search keystroke (from the input event to
// the next frame after the list is re-rendered) on both pages, and a 5,000-line price-list
// import (reading and parsing the file, the inserts and the re-read) into an empty list.
//
// Run (after `npm run build` and building veltrano-server):
//   node e2e/bench/settings-lists.bench.mjs
import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import { median } from '../support/benchTiming.mjs';
import { fileOf, openControlCenter } from '../support/settings.mjs';
import { api, createOwner } from '../tests/fixtures.mjs';

const TREATMENTS = 5_000;
const DRUGS = 2_000;
const BATCH = 1_000;
const CATEGORIES = ['General', 'Antibiotics', 'Analgesics', 'Gastrointestinal', 'Dental'];
const QUERIES = ['1', '12', '1', '', 's', 'sc', 'sca', 'scal', 'sca', 'sc', 's', ''];

const server = await startServer();
const browser = await launchBrowser();

async function insertAll(owner, table, rows) {
  for (let start = 0; start < rows.length; start += BATCH) {
    await api(server, 'POST', `/rest/v1/${table}`, {
      token: owner.token,
      body: rows.slice(start, start + BATCH),
    });
  }
}

/** Milliseconds from each keystroke's input event to the frame after its re-render. */
async function keystrokes(page, placeholder) {
  return page.evaluate(
    async ({ placeholder, queries }) => {
      const input = document.querySelector(`input[placeholder="${placeholder}"]`);
      const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
      const times = [];
      for (const query of queries) {
        const start = performance.now();
        setValue.call(input, query);
        input.dispatchEvent(new Event('input', { bubbles: true }));
        await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
        times.push(performance.now() - start);
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      return times;
    },
    { placeholder, queries: QUERIES },
  );
}

const summary = (times) => {
  return `median ${median(times).toFixed(1)} ms, max ${Math.max(...times).toFixed(1)} ms over ${times.length} keystrokes (${times.map((t) => t.toFixed(0)).join(' ')})`;
};

try {
  const owner = await createOwner(server, { clinicName: 'Bench Dental' });
  await insertAll(
    owner,
    'procedures',
    Array.from({ length: TREATMENTS }, (_, i) => ({
      clinic_id: owner.clinicId,
      name: `${['Scaling', 'Filling', 'Crown', 'Root canal', 'Extraction'][i % 5]} ${i}`,
      price: 500 + (i % 97) * 10,
    })),
  );
  await insertAll(
    owner,
    'medication_pricing',
    Array.from({ length: DRUGS }, (_, i) => ({
      clinic_id: owner.clinicId,
      name: `${['Amoxicillin', 'Ibuprofen', 'Scalacaine', 'Omeprazole'][i % 4]} ${i}`,
      category: CATEGORIES[i % CATEGORIES.length],
      dosage: '1-0-1',
      duration: '5 days',
    })),
  );

  const page = await openControlCenter(server, browser, owner, '/admin/treatments');
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.getByRole('cell', { name: 'Crown 1002', exact: true }).waitFor();
  console.log(
    `Treatments (${TREATMENTS}) search keystroke: ${summary(await keystrokes(page, 'Search treatments...'))}`,
  );

  await page.goto(`${server.url}/admin/medications`);
  await page.getByRole('cell', { name: `Amoxicillin 0`, exact: true }).waitFor();
  console.log(
    `Medications (${DRUGS}) search keystroke: ${summary(await keystrokes(page, 'Search medications...'))}`,
  );

  const importer = await createOwner(server, { clinicName: 'Import Dental' });
  const importPage = await openControlCenter(server, browser, importer, '/admin/treatments');
  await importPage.getByText('No treatments yet').waitFor();
  const lines = ['name,price'];
  for (let i = 0; i < TREATMENTS; i += 1) lines.push(`"Treatment ${i}, variant",${100 + i}.50`);
  const csv = fileOf('prices.csv', 'text/csv', lines.join('\r\n'));
  await importPage.getByRole('button', { name: 'Import', exact: true }).click();
  const started = Date.now();
  await importPage.getByLabel('CSV file').setInputFiles(csv);
  await importPage
    .getByRole('cell', { name: 'Treatment 0, variant', exact: true })
    .waitFor({ timeout: 60_000 });
  console.log(
    `Import of ${TREATMENTS} lines (parse, inserts, re-read, shown): ${Date.now() - started} ms`,
  );
} finally {
  await browser.close();
  await server.stop();
}
