// Patient file benchmark: 50,000 patients and 50,000 branch appointments, and one patient
// with 200 case papers, 200 invoices and 300 imaging rows, Chromium against the real server.
// Measures opening the profile from the list (six reads and the first draw), each tab
// change (which reads the six lists again) and building the printed patient file (from the
// click to the print frame holding the document).
//
// Run (after `npm run build` and building veltrano-server):
//   node e2e/bench/patient-file.bench.mjs
import { launchBrowser } from '../harness/browser.mjs';
import { ANON_KEY, startServer } from '../harness/server.mjs';
import {
  BENCH_PASSWORD,
  benchApi,
  seedBenchClinic,
  writeDatabase,
} from '../support/benchClinic.mjs';
import { median } from '../support/benchTiming.mjs';
import { capturePrints } from '../support/documents.mjs';
import { signaturePng } from '../support/printing.mjs';
import { submitSignIn } from '../tests/fixtures.mjs';

const PATIENTS = 50_000;
const APPOINTMENTS = 50_000;
const CASE_PAPERS = 200;
const INVOICES = 200;
const IMAGING = 300;
const ROUNDS = 5;
const TABS = ['Case Papers', 'Visits', 'Billing', 'Imaging', 'Documents', 'Overview'];

const server = await startServer();
const browser = await launchBrowser();
await capturePrints(browser.context);
const api = benchApi(server);
const ms = (n) => `${n.toFixed(1)} ms`;

try {
  const { email } = await seedBenchClinic(api, { patients: PATIENTS, appointments: APPOINTMENTS });
  const { access_token: token } = await api('POST', '/auth/v1/token?grant_type=password', {
    body: { email, password: BENCH_PASSWORD },
  });
  const [{ clinic_id: clinicId }] = await api('GET', '/rest/v1/clinic_members?select=clinic_id', {
    token,
  });
  const [patient] = await api(
    'GET',
    '/rest/v1/patients?select=id,name&order=created_at.desc&limit=1',
    { token },
  );
  const upload = await fetch(`${server.url}/storage/v1/object/xrays/bench-xray.png`, {
    method: 'POST',
    headers: { apikey: ANON_KEY, Authorization: `Bearer ${token}`, 'Content-Type': 'image/png' },
    body: signaturePng(64, 64),
  });
  if (!upload.ok) throw new Error(`upload answered ${upload.status}`);
  const fileUrl = `${server.url}/storage/v1/object/public/xrays/bench-xray.png`;
  const day = (i) => new Date(Date.UTC(2024, 0, 1) + i * 86_400_000).toISOString();
  await api('POST', '/rest/v1/case_papers', {
    token,
    body: Array.from({ length: CASE_PAPERS }, (_, i) => ({
      patient_id: patient.id,
      visit_number: i + 1,
      status: i % 3 ? 'completed' : 'in_progress',
      chief_complaints: [`Complaint ${i}`],
      doctor_name: 'Doctor 1',
      created_at: day(i),
      dental_chart: {
        [`${11 + (i % 8)}`]: {
          toothLabel: `${11 + (i % 8)}`,
          procedure: 'Filling',
          procedureFee: 900,
        },
        [`${31 + (i % 8)}`]: { toothLabel: `${31 + (i % 8)}`, conditions: ['Caries'] },
      },
    })),
  });
  await api('POST', '/rest/v1/invoices', {
    token,
    body: Array.from({ length: INVOICES }, (_, i) => ({
      clinic_id: clinicId,
      patient_id: patient.id,
      invoice_number: `INV-2024-${String(i + 1).padStart(4, '0')}`,
      total_amount: 1000 + i,
      status: 'pending',
      created_at: day(i),
    })),
  });
  // What was paid is the payments' to keep; the seed writes it straight into the database.
  const odd = `(CAST(substr(invoice_number, 10) AS INTEGER) - 1) % 2 = 1`;
  await writeDatabase(
    server,
    `UPDATE invoices SET paid_amount = CASE WHEN ${odd} THEN total_amount ELSE 250 END,
       status = CASE WHEN ${odd} THEN 'paid' ELSE 'partial' END
     WHERE patient_id = '${patient.id}';`,
  );
  await api('POST', '/rest/v1/patient_xrays', {
    token,
    body: Array.from({ length: IMAGING }, (_, i) => ({
      patient_id: patient.id,
      file_url: fileUrl,
      file_name: `xray-${i}.png`,
      file_type: 'image/png',
      category: ['IOPA', 'OPG', 'Bitewing'][i % 3],
    })),
  });

  const page = await browser.newPage();
  page.setDefaultTimeout(60_000);
  await page.setViewportSize({ width: 1440, height: 900 });
  await submitSignIn(server, page, { email, password: BENCH_PASSWORD });
  await page.waitForURL(`${server.url}/home`);

  // Drawn: the tab's own content shows and no list in the panel is still loading.
  const drawn = (probe) =>
    page.waitForFunction(
      (text) => {
        const panel = document.querySelector('[role="tabpanel"]');
        return (
          panel &&
          panel.textContent.includes(text) &&
          !panel.querySelector('[role="status"][aria-label="Loading"]')
        );
      },
      probe,
      { polling: 'raf' },
    );
  const now = () => page.evaluate(() => performance.now());
  const probes = {
    Overview: 'Case paper created',
    'Case Papers': `Complaint ${CASE_PAPERS - 1}`,
    Visits: `Visit #${CASE_PAPERS} —`,
    Billing: `INV-2024-${String(INVOICES).padStart(4, '0')}`,
    Imaging: `All Images (${IMAGING})`,
    Documents: `All Documents (${INVOICES})`,
  };

  const opens = [];
  const reads = [];
  const tabTimes = Object.fromEntries(TABS.map((tab) => [tab, []]));
  const prints = [];
  for (let round = 0; round < ROUNDS; round += 1) {
    await page.goto(`${server.url}/patients`);
    await page.getByRole('heading', { name: 'Patients', exact: true }).waitFor();
    await page.getByText('Loading...').waitFor({ state: 'detached' });
    const opened = await now();
    await page.evaluate((id) => {
      window.history.pushState({}, '', `/patients/${id}`);
      window.dispatchEvent(new PopStateEvent('popstate'));
    }, patient.id);
    await drawn(probes.Overview);
    opens.push((await now()) - opened);
    reads.push(
      await page.evaluate(
        ([from, id]) =>
          Math.max(
            ...performance
              .getEntriesByType('resource')
              .filter((e) => e.startTime >= from && e.name.includes(`patient_id=eq.${id}`))
              .map((e) => e.responseEnd - from),
          ),
        [opened, patient.id],
      ),
    );

    for (const tab of TABS) {
      const started = await now();
      await page.getByRole('tab', { name: tab, exact: true }).click();
      await drawn(probes[tab]);
      tabTimes[tab].push((await now()) - started);
    }

    const before = await page.evaluate(() => window.__printed.length);
    const started = await now();
    await page.getByRole('button', { name: 'Print Summary' }).click();
    await page.waitForFunction(
      () => [...document.querySelectorAll('iframe')].some((f) => f.contentDocument?.title),
      null,
      { polling: 'raf' },
    );
    prints.push((await now()) - started);
    await page.waitForFunction((n) => window.__printed.length > n, before);
  }

  const figures = {
    'open profile (median)': ms(median(opens)),
    'open profile (worst)': ms(Math.max(...opens)),
    'open profile: six reads answered (median)': ms(median(reads)),
  };
  for (const tab of TABS) figures[`tab ${tab} (median)`] = ms(median(tabTimes[tab]));
  figures['printed file built (median)'] = ms(median(prints));
  console.log(
    JSON.stringify(
      { patients: PATIENTS, appointments: APPOINTMENTS, rounds: ROUNDS, ...figures },
      null,
      2,
    ),
  );
} finally {
  await browser.close();
  await server.stop();
}
