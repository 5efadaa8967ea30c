// Visit documents benchmark: one patient's visit holding 2,000 scans and documents. Times the
// workspace's documents tab from the click on "Documents" to every card drawn (the read of
// the visit's rows and the first render of the list).
//
// Run (after `npm run build` and building veltrano-server):
//   node e2e/bench/visit-files.bench.mjs
import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import { median } from '../support/benchTiming.mjs';
import { seedCasePaper } from '../support/clinical.mjs';
import { api, createOwner, createPatient, signIn, skipSetupOffer } from '../tests/fixtures.mjs';

const RUNS = 5;
const DOCUMENTS = 2_000;
const TARGET_MS = 1000;
const CATEGORIES = ['X-Ray', 'RVG', 'OPG', 'CBCT', 'Intra-Oral', 'Report', 'Consent'];

async function seed(server, owner, patientId, casePaperId) {
  const start = Date.parse('2026-01-01T09:00:00Z');
  for (let first = 0; first < DOCUMENTS; first += 500) {
    const batch = Array.from({ length: 500 }, (_, i) => {
      const n = first + i;
      const pdf = n % 3 === 0;
      return {
        patient_id: patientId,
        case_paper_id: casePaperId,
        file_name: `scan ${String(n + 1).padStart(4, '0')}.${pdf ? 'pdf' : 'png'}`,
        file_url: `${server.url}/storage/v1/object/public/xrays/${patientId}/${n}.${pdf ? 'pdf' : 'png'}`,
        file_type: pdf ? 'application/pdf' : 'image/png',
        category: CATEGORIES[n % CATEGORIES.length],
        notes: n % 2 ? 'Periapical radiolucency noted on the mesial root' : null,
        uploaded_at: new Date(start + n * 60_000).toISOString(),
      };
    });
    await api(server, 'POST', '/rest/v1/patient_xrays', { token: owner.token, body: batch });
  }
}

const server = await startServer();
const browser = await launchBrowser();
let failed = false;
try {
  const owner = await createOwner(server, { clinicName: 'Bench Dental' });
  const patientId = await createPatient(server, owner, 'Bench Patient');
  const casePaperId = await seedCasePaper(server, owner, patientId);
  await seed(server, owner, patientId, casePaperId);
  // The files themselves are not stored: the timing is of the panel, not of image downloads.
  await browser.context.route('**/storage/v1/object/public/xrays/**', (route) =>
    route.fulfill({ status: 404, body: '' }),
  );
  const page = await signIn(server, browser, owner.email);
  await skipSetupOffer(page);
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.goto(`${server.url}/patients/${patientId}`);
  await page.getByRole('tab', { name: 'Case Papers' }).click();
  await page.getByRole('button', { name: 'Continue this visit' }).click();
  const workspace = page.getByRole('dialog', { name: /^Visit #/ });
  await workspace.getByText('Clinical Examination').waitFor();

  const times = [];
  for (let i = 0; i < RUNS; i += 1) {
    await workspace.getByRole('tab', { name: 'Lab Orders' }).click();
    await workspace.getByText('No lab work recorded').waitFor();
    const started = Date.now();
    await workspace.getByRole('tab', { name: 'Documents' }).click();
    await workspace.getByText('scan 0001.pdf', { exact: true }).waitFor({ timeout: 30_000 });
    times.push(Date.now() - started);
    const cards = await workspace.getByRole('button', { name: /^Delete scan / }).count();
    const newest = await workspace.locator('li p[title]').first().textContent();
    if (cards !== DOCUMENTS || newest !== 'scan 2000.png') {
      failed = true;
      console.error(`the panel drew ${cards} cards, newest ${newest}`);
    }
  }
  const time = median(times);
  console.log(
    `visit documents tab (${DOCUMENTS} documents): median ${time} ms of ${times.join(', ')} (target < ${TARGET_MS} ms)`,
  );
  if (time >= TARGET_MS) failed = true;
} finally {
  await browser.close();
  await server.stop();
}
process.exit(failed ? 1 : 0);
