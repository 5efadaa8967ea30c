// Paperwork benchmark: a clinic with 50 templates of 5 KB and 20,000 links (5,000 signed).
// Times the paperwork page's load (both reads and the first render, from the click in the
// navigation to the templates table and the active links drawn) and the signed-forms CSV
// export (from the click to the downloaded file), and checks the export holds every signed form.
//
// Run (after `npm run build` and building veltrano-server):
//   node e2e/bench/documents.bench.mjs
import { readFile } from 'node:fs/promises';

import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import { writeDatabase } from '../support/benchClinic.mjs';
import { median } from '../support/benchTiming.mjs';
import { api, createOwner, signIn, skipSetupOffer } from '../tests/fixtures.mjs';

const RUNS = 5;
const TEMPLATES = 50;
const LINKS = 20_000;
const SIGNED = 5_000;
const LOAD_TARGET_MS = 1500;
const EXPORT_TARGET_MS = 1000;

const paragraph = 'The treatment, its risks and its alternatives have been explained to me. ';

async function seed(server, owner) {
  const templates = Array.from({ length: TEMPLATES }, (_, i) => ({
    clinic_id: owner.clinicId,
    name: `Template ${String(i + 1).padStart(2, '0')}`,
    content: `<h3>Form ${i + 1}</h3>` + `<p>${paragraph.repeat(5)}</p>`.repeat(14),
    is_active: true,
  }));
  const rows = await api(server, 'POST', '/rest/v1/consent_templates?select=id', {
    token: owner.token,
    prefer: 'return=representation',
    body: templates,
  });
  const expires = new Date(Date.now() + 3_600_000).toISOString();
  for (let start = 0; start < LINKS; start += 1000) {
    const batch = Array.from({ length: 1000 }, (_, i) => ({
      clinic_id: owner.clinicId,
      template_id: rows[(start + i) % TEMPLATES].id,
      patient_id: null,
      token: crypto.randomUUID().replace(/-/g, ''),
      status: 'pending',
      expires_at: expires,
    }));
    await api(server, 'POST', '/rest/v1/consent_links', { token: owner.token, body: batch });
  }
  // Signing is the public procedure's alone (and limited per address); the signed state of
  // 5,000 links is written straight into the server's database instead.
  await writeDatabase(
    server,
    `UPDATE consent_links SET status = 'signed', signature_name = 'Signer ' || rowid,
       signed_at = '2026-03-05T10:00:00.000Z',
       signed_template_name = (SELECT name FROM consent_templates t WHERE t.id = template_id),
       signed_content = (SELECT content FROM consent_templates t WHERE t.id = template_id),
       signature_data_url = 'data:image/png;base64,iVBORw0KGgo='
     WHERE rowid IN (SELECT rowid FROM consent_links ORDER BY rowid LIMIT ${SIGNED});`,
  );
}

const server = await startServer();
const browser = await launchBrowser();
let failed = false;
try {
  const owner = await createOwner(server, { clinicName: 'Bench Dental' });
  await seed(server, owner);
  const page = await signIn(server, browser, owner.email);
  await skipSetupOffer(page);
  await page.setViewportSize({ width: 1280, height: 900 });

  const loads = [];
  const reads = [];
  const exports = [];
  for (let i = 0; i < RUNS; i += 1) {
    await page.goto(`${server.url}/patients`);
    await page.getByRole('navigation', { name: 'Main' }).waitFor();
    const started = Date.now();
    await page.getByRole('navigation', { name: 'Main' }).getByText('Paperwork').click();
    await page.getByRole('row', { name: /Template 50/ }).waitFor({ timeout: 30_000 });
    await page.getByText('Awaiting signature').first().waitFor();
    loads.push(Date.now() - started);
    reads.push(
      await page.evaluate(() => {
        const last = (table) =>
          performance
            .getEntriesByType('resource')
            .filter((e) => e.name.includes(`/rest/v1/${table}?`))
            .at(-1);
        const links = last('consent_links');
        const templates = last('consent_templates');
        return {
          links: Math.round(links.responseEnd - links.startTime),
          linksKB: Math.round(links.transferSize / 1024),
          templates: Math.round(templates.responseEnd - templates.startTime),
        };
      }),
    );

    await page.getByRole('tab', { name: 'Signed' }).click();
    await page.getByRole('button', { name: 'Export' }).waitFor();
    const download = page.waitForEvent('download');
    const exportStarted = Date.now();
    await page.getByRole('button', { name: 'Export' }).click();
    const file = await download;
    const csv = await readFile(await file.path(), 'utf8');
    exports.push(Date.now() - exportStarted);
    const lines = csv.split('\n');
    if (lines.length !== SIGNED + 1) {
      failed = true;
      console.error(`the export held ${lines.length - 1} forms, not ${SIGNED}`);
    }
  }
  const load = median(loads);
  const exported = median(exports);
  console.log(
    `paperwork page load (${LINKS} links, ${SIGNED} signed, ${TEMPLATES} templates of 5 KB): median ${load} ms of ${loads.join(', ')} (target < ${LOAD_TARGET_MS} ms)`,
  );
  console.log(
    `of which the reads: links ${median(reads.map((r) => r.links))} ms (${reads[0].linksKB} KB over the wire), templates ${median(reads.map((r) => r.templates))} ms`,
  );
  console.log(
    `signed-forms CSV export: median ${exported} ms of ${exports.join(', ')} (target < ${EXPORT_TARGET_MS} ms)`,
  );
  if (load >= LOAD_TARGET_MS || exported >= EXPORT_TARGET_MS) failed = true;
} finally {
  await browser.close();
  await server.stop();
}
process.exit(failed ? 1 : 0);
