// Finance page benchmark: 20,000 invoices, 50,000 cash-book rows, 2,000 drawer entries and
// 500 vendors, Chromium against the real server. Measures the page's full reload (the four
// reads, every figure and the first render), a search keystroke on the two long lists, the
// opening of a breakdown over the whole cash book and over every invoice, and the longest
// main-thread task around each.
//
// Run (after `npm run build` and building veltrano-server):
//   node e2e/bench/finance.bench.mjs
import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import { benchApi, writeDatabase } from '../support/benchClinic.mjs';
import { keystrokeToPaint } from '../support/benchTiming.mjs';
import { createOwner, signIn } from '../tests/fixtures.mjs';

const INVOICES = 20_000;
const LEDGER = 50_000;
const DRAWER = 2_000;
const VENDORS = 500;
const PATIENTS = 2_000;
const BATCH = 1000;

const server = await startServer();
const browser = await launchBrowser();
const api = benchApi(server);
const pad = (n) => String(n).padStart(2, '0');
const dateKey = (d) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
const ms = (n) => `${n.toFixed(1)} ms`;
const figures = {};

async function insertAll(table, count, make) {
  const ids = [];
  for (let start = 0; start < count; start += BATCH) {
    const rows = Array.from({ length: Math.min(BATCH, count - start) }, (_, k) => make(start + k));
    ids.push(...(await api('POST', `/rest/v1/${table}?select=id`, { token, body: rows })));
  }
  return ids.map((row) => row.id);
}

const owner = await createOwner(server);
const token = owner.token;
const dayAgo = (i) => {
  const d = new Date();
  d.setDate(d.getDate() - (i % 365));
  return dateKey(d);
};

try {
  const seedStart = performance.now();
  const patients = await insertAll('patients', PATIENTS, (i) => ({
    clinic_id: owner.clinicId,
    name: `Patient ${i}`,
    phone: String(9000000000 + i),
  }));
  const invoices = await insertAll('invoices', INVOICES, (i) => {
    const total = 500 + ((i * 37) % 5000) + 0.25;
    const state = i % 4;
    return {
      clinic_id: owner.clinicId,
      patient_id: patients[i % patients.length],
      invoice_number: `INV-2026-${String(i + 1).padStart(5, '0')}`,
      total_amount: total,
      status: state === 3 ? 'draft' : 'pending',
      work_done: i % 3 ? 'Scaling' : null,
    };
  });
  // What was paid is the payments' to keep; the seed writes it straight into the database.
  const state = `(CAST(substr(invoice_number, 10) AS INTEGER) - 1) % 4`;
  await writeDatabase(
    server,
    `UPDATE invoices SET
       paid_amount = CASE ${state} WHEN 0 THEN total_amount WHEN 1 THEN 250 ELSE 0 END,
       status = CASE ${state} WHEN 0 THEN 'paid' WHEN 1 THEN 'partial' WHEN 2 THEN 'pending'
                ELSE 'draft' END
     WHERE clinic_id = '${owner.clinicId}';`,
  );
  await insertAll('ledger_entries', LEDGER, (i) => {
    const out = i % 5 === 0;
    return {
      entry_date: dayAgo(i % 7 === 0 ? 0 : i),
      entity_type: out ? 'expense' : 'invoice',
      entity_name: out ? `Vendor ${i % VENDORS}` : `Patient ${i % PATIENTS}`,
      description: out ? 'Dental materials' : `Payment for INV-2026-${pad(i)}`,
      category: out ? 'Dental materials' : 'Patient Payment',
      amount: 100 + (i % 900),
      direction: out ? 'out' : 'in',
      payment_method: ['Cash', 'UPI', 'Card', 'Bank Transfer'][i % 4],
      invoice_id: out ? null : invoices[i % invoices.length],
    };
  });
  await insertAll('petty_cash_entries', DRAWER, (i) => ({
    clinic_id: owner.clinicId,
    kind: i % 3 === 0 ? 'topup' : 'spend',
    what_for: i % 3 === 0 ? 'Into the drawer' : `Supplies ${i}`,
    category: i % 3 === 0 ? null : 'Dental materials',
    direction: i % 3 === 0 ? 'in' : 'out',
    amount: i % 3 === 0 ? 1000 : 150,
  }));
  await insertAll('vendors', VENDORS, (i) => ({
    clinic_id: owner.clinicId,
    name: `Vendor ${i}`,
    category: 'Supplies',
    amount_owed: 0,
  }));
  figures['seeding (not part of the page)'] = ms(performance.now() - seedStart);

  const page = await signIn(server, browser, owner.email);
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.addInitScript(() => {
    window.__longTasks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.__longTasks.push(entry.duration);
    }).observe({ type: 'longtask', buffered: true });
  });
  const longest = async () => {
    const value = await page.evaluate(() => Math.max(0, ...window.__longTasks));
    await page.evaluate(() => (window.__longTasks = []));
    return value;
  };

  const loadStart = Date.now();
  await page.goto(`${server.url}/finance`);
  await page.getByRole('table', { name: 'Collections' }).getByRole('row').nth(1).waitFor();
  figures['page opened to first rows'] = ms(Date.now() - loadStart);
  figures['longest task while opening'] = ms(await longest());

  // The full reload: the header's refresh, from the click until the lists and figures are
  // drawn again (the button is disabled while the reads run).
  const reloads = [];
  for (const tab of ["Today's Collection", 'All payments', 'Ledger']) {
    await page.getByRole('tab', { name: tab }).click();
    const refresh = page.getByRole('button', { name: 'Refresh' });
    const t0 = Date.now();
    await refresh.click();
    await page.waitForFunction(() => {
      const button = document.querySelector(
        'button[title="Refresh"], button[aria-label="Refresh"]',
      );
      return button && !button.disabled;
    });
    reloads.push(Date.now() - t0);
  }
  figures['full reload, worst of 3 tabs'] = ms(Math.max(...reloads));
  figures['longest task during reloads'] = ms(await longest());

  // A keystroke: from the input event to the next frame painted (the list filters in the same
  // render as the field).
  for (const tab of ['All payments', 'Ledger']) {
    await page.getByRole('tab', { name: tab }).click();
    const times = [];
    for (const text of ['p', 'pa', 'pat', 'pati', 'patient 1', 'patient 12', '', '4', '42', '']) {
      times.push(await keystrokeToPaint(page, 'input[type="search"]', text));
    }
    times.sort((a, b) => a - b);
    figures[`${tab} keystroke, median of 10`] = ms(times[5]);
    figures[`${tab} keystroke, worst of 10`] = ms(times[9]);
  }
  figures['longest task around the keystrokes'] = ms(await longest());

  // A breakdown opening: from the card's click to the next frame with the panel in it.
  const openCard = (title) =>
    page.evaluate(
      (name) =>
        new Promise((resolve) => {
          const card = [...document.querySelectorAll('button')].find((b) =>
            b.textContent.trim().startsWith(name),
          );
          const t0 = performance.now();
          card.click();
          requestAnimationFrame(() =>
            setTimeout(() => {
              const open = document.querySelector(`[role="dialog"][aria-label="${name}"]`);
              resolve(open ? performance.now() - t0 : -1);
            }, 0),
          );
        }),
      title,
    );
  const closePanel = () =>
    page.getByTestId('drill-down-backdrop').click({ position: { x: 5, y: 5 } });
  await page.getByRole('tab', { name: 'Ledger' }).click();
  figures['breakdown "Net" (50,000 rows)'] = ms(await openCard('Net'));
  await closePanel();
  await page.getByRole('tab', { name: 'All payments' }).click();
  figures['breakdown "Outstanding" (20,000 invoices)'] = ms(await openCard('Outstanding'));
  await page.getByRole('button', { name: 'This month' }).click();
  await closePanel();
  figures['breakdown "Total Invoices"'] = ms(await openCard('Total Invoices'));
  await closePanel();
  figures['longest task around the breakdowns'] = ms(await longest());

  for (const [what, value] of Object.entries(figures)) console.log(`${what.padEnd(44)} ${value}`);
} finally {
  await browser.close();
  await server.stop();
}
