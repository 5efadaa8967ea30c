// Printing benchmark: an invoice of 200 lines and a long paper of 2,000 lines (some 60 A4
// pages), each rendered to static HTML and written into a frame in Chromium (timed in the
// page), then printed to PDF over the DevTools protocol (timed here). Checks the page count
// and that every line is printed once.
//
// Run (after `npm run build` and building veltrano-server):
//   node e2e/bench/printing.bench.mjs
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import { median } from '../support/benchTiming.mjs';
import {
  buildPrintingSite,
  openPrintingPage,
  pdfInfo,
  pdfPages,
  printToPdf,
} from '../support/printing.mjs';
import { createOwner, PASSWORD } from '../tests/fixtures.mjs';

const RUNS = 5;
const CASES = [
  { name: '200 lines', lines: 200, renderTarget: 100, printTarget: 1500 },
  { name: '2,000 lines', lines: 2000, renderTarget: 1000, printTarget: 6000 },
];

function invoiceDoc(lines) {
  return {
    invoiceNumber: 'INV-2026-0001',
    date: '01 Jan 2026',
    status: 'Unpaid',
    patientName: 'Bench Patient',
    patientId: 'BENCH001',
    ageSex: '40 / female',
    contact: '9123456780',
    items: Array.from({ length: lines }, (_, i) => ({
      description: `Bench line ${String(i + 1).padStart(4, '0')}`,
      sacCode: '9993',
      toothNo: String(11 + (i % 8)),
      qty: (i % 3) + 1,
      unitPrice: 100 + i * 0.25,
    })),
    discount: 100,
    cgstPercent: 9,
    sgstPercent: 9,
  };
}

const site = await buildPrintingSite();
const server = await startServer({ web: site.folder });
const browser = await launchBrowser();
const work = await mkdtemp(path.join(tmpdir(), 'veltrano-printing-bench-'));
let failed = false;
try {
  const owner = await createOwner(server, {
    clinicName: 'Bench Dental',
    settings: { accent_color: '#0e7490', gst_number: '29ABCDE1234F1Z5' },
  });
  const page = await openPrintingPage(server, browser, owner.email, PASSWORD);
  for (const { name, lines, renderTarget, printTarget } of CASES) {
    const doc = invoiceDoc(lines);
    const renders = [];
    const prints = [];
    let html = '';
    let pdf = '';
    for (let run = 0; run < RUNS; run += 1) {
      const timed = await page.evaluate((d) => window.printingTest.timeInvoiceRender(d), doc);
      renders.push(timed.elapsed);
      html = timed.html;
      pdf = path.join(work, `bench-${lines}-${run}.pdf`);
      const start = performance.now();
      await printToPdf(browser, html, pdf);
      prints.push(performance.now() - start);
    }
    const { pages } = await pdfInfo(pdf);
    const text = (await pdfPages(pdf)).join('\n');
    const printed = [...text.matchAll(/Bench line (\d{4})/g)].map((m) => Number(m[1]));
    const everyLineOnce = printed.length === lines && printed.every((n, i) => n === i + 1);
    const render = median(renders);
    const print = median(prints);
    const ok = render < renderTarget && print < printTarget && everyLineOnce && pages > 1;
    failed ||= !ok;
    console.log(
      `${name}: render + frame write ${render.toFixed(1)} ms (target ${renderTarget}), ` +
        `print to PDF ${print.toFixed(0)} ms (target ${printTarget}), ${pages} A4 pages, ` +
        `${everyLineOnce ? 'every line once in order' : 'LINES WRONG'}, ` +
        `${(html.length / 1024).toFixed(0)} KiB of HTML; median of ${RUNS} ${ok ? 'ok' : 'MISSED'}`,
    );
  }
} finally {
  await browser.close();
  await server.stop();
  await site.remove();
  await rm(work, { recursive: true, force: true });
}
process.exitCode = failed ? 1 : 0;
