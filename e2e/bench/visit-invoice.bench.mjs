// Visit invoice benchmark: a root clinic holding 200,000 invoices. Times the writer's full
// run on a visit without an invoice (the case paper saved, the invoices counted, the invoice
// inserted and its 10 lines written), from the start of the save that a tick completing a
// priced item sets off to the end of the last line's insert, and from the tick to the toast
// that reports the invoice written; and checks what was written.
//
// Run (after `npm run build` and building veltrano-server):
//   node e2e/bench/visit-invoice.bench.mjs
import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import { writeDatabase } from '../support/benchClinic.mjs';
import { median } from '../support/benchTiming.mjs';
import { seedCasePaper } from '../support/clinical.mjs';
import { invoicesOf, planRow } from '../support/visitInvoice.mjs';
import { createOwner, createPatient, signIn, skipSetupOffer } from '../tests/fixtures.mjs';

const RUNS = 5;
const INVOICES = 200_000;
const LINES = 10;
const TARGET_MS = 500;
const BILLED = 'Treatment completed — invoice generated automatically.';
const TEETH = ['16', '15', '14', '13', '12', '11', '21', '22', '23', '24'];

/**
 * Runs in the page before the tick: notes when the click lands and when the toast shows,
 * and, once it shows, the writer's run from the start of the case paper's save to the end
 * of the last line's insert, from the page's own resource timings.
 */
function watchRun(billedText) {
  const figures = {};
  window.__visitInvoiceRun = figures;
  let clicked = 0;
  document.addEventListener('click', () => (clicked = performance.now()), {
    capture: true,
    once: true,
  });
  const observer = new MutationObserver((mutations) => {
    const shown = mutations.some((m) =>
      [...m.addedNodes].some((node) => node.textContent?.includes(billedText)),
    );
    if (!shown) return;
    observer.disconnect();
    const resources = performance
      .getEntriesByType('resource')
      .filter((entry) => entry.startTime >= clicked);
    const save = resources.find((entry) => entry.name.includes('/rest/v1/case_papers'));
    const lines = resources.filter((entry) => entry.name.includes('/rest/v1/invoice_items'));
    figures.writer = Math.round(lines[lines.length - 1].responseEnd - save.startTime);
    figures.toast = Math.round(performance.now() - clicked);
  });
  observer.observe(document.body, { childList: true, subtree: true });
}

async function seedInvoices(server, owner) {
  const holder = await createPatient(server, owner, 'Invoice Holder', '9000000001');
  // Written straight into the server's database: 200,000 rows through the API would take
  // longer than the benchmark itself.
  const year = new Date().getFullYear();
  await writeDatabase(
    server,
    `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${INVOICES})
     INSERT INTO invoices (id, clinic_id, patient_id, invoice_number, treatment_description,
                           total_amount, paid_amount, status, created_at)
     SELECT printf('%08x-0000-4000-8000-%012x', i, i), '${owner.clinicId}', '${holder}',
            printf('INV-${year}-%04d', i), 'Seeded', 1000, 0, 'pending',
            strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
     FROM n;`,
  );
}

/** A stored visit whose ten teeth each carry a planned, priced procedure. */
async function seedVisit(server, owner, index) {
  const patientId = await createPatient(
    server,
    owner,
    `Bench Visit ${index}`,
    `91000000${10 + index}`,
  );
  const chart = {};
  TEETH.forEach((label, i) => {
    chart[`adult:T${i}`] = {
      toothLabel: label,
      procedure: `Procedure ${label}`,
      procedureFee: 1000 + i,
      procedureQty: 1,
      planStatus: 'planned',
      workType: 'planned',
      status: 'planned',
    };
  });
  await seedCasePaper(server, owner, patientId, { clinic_id: owner.clinicId, dental_chart: chart });
  return patientId;
}

const server = await startServer();
const browser = await launchBrowser();
let failed = false;
try {
  const owner = await createOwner(server, { clinicName: 'Bench Dental' });
  await seedInvoices(server, owner);
  const page = await signIn(server, browser, owner.email);
  await skipSetupOffer(page);
  await page.setViewportSize({ width: 1280, height: 900 });

  const writerRuns = [];
  const clickToToast = [];
  for (let i = 0; i < RUNS; i += 1) {
    const patientId = await seedVisit(server, owner, i);
    await page.goto(`${server.url}/patients/${patientId}`);
    await page.getByRole('tab', { name: 'Case Papers' }).click();
    await page.getByRole('button', { name: 'Continue this visit' }).click();
    const workspace = page.getByRole('dialog', { name: /^Visit #/ });
    await workspace.getByRole('heading', { name: 'Treatment Plan' }).waitFor();
    const billed = page.getByText(BILLED, { exact: true });
    await page.evaluate(watchRun, BILLED);
    await planRow(workspace, '16').getByRole('checkbox').check();
    await billed.waitFor({ timeout: 30_000 });
    const figures = await page.evaluate(() => window.__visitInvoiceRun);
    writerRuns.push(figures.writer);
    clickToToast.push(figures.toast);

    const [invoice] = await invoicesOf(server, owner, patientId);
    const expected = `INV-${new Date().getFullYear()}-${INVOICES + i + 1}`;
    if (!invoice || invoice.items.length !== LINES || invoice.invoice_number !== expected) {
      failed = true;
      console.error(
        `run ${i}: wrote ${invoice?.invoice_number} with ${invoice?.items.length} lines`,
      );
    }
    await billed.waitFor({ state: 'detached' });
  }
  const figure = median(writerRuns);
  console.log(
    `visit invoice writer's full run (${INVOICES} invoices in the root clinic; save, count, insert, ${LINES} lines): median ${figure} ms of ${writerRuns.join(', ')} (target < ${TARGET_MS} ms)`,
  );
  console.log(
    `from the tick to the toast, as the page sees it: median ${median(clickToToast)} ms of ${clickToToast.join(', ')}`,
  );
  if (figure >= TARGET_MS) failed = true;
} finally {
  await browser.close();
  await server.stop();
}
process.exit(failed ? 1 : 0);
