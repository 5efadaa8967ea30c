// Staff benchmark: 200 staff and a month of their attendance, Chromium on the Control Center.
// Measures how long the Access chips take to fill (one count read per member against the
// real server), the month view of attendance (its reads and render, and a re-render alone),
// and building the month's CSV from the Export button.
//
// Run (after `npm run build` and building veltrano-server):
//   node e2e/bench/staff-team.bench.mjs
import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import { median } from '../support/benchTiming.mjs';
import { api, createOwner, signIn, skipSetupChecklist } from '../tests/fixtures.mjs';

const STAFF = 200;
const RUNS = 5;
const BUDGET = { chips: 2000, month: 300, csv: 100 };

const pad = (n) => String(n).padStart(2, '0');
const dateKey = (d) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;

const server = await startServer();
const browser = await launchBrowser();

try {
  const owner = await createOwner(server);
  const seedStart = performance.now();
  const made = [];
  // Eight accounts at a time: each one hashes a password on the server.
  for (let start = 0; start < STAFF; start += 8) {
    const batch = Array.from({ length: Math.min(8, STAFF - start) }, (_, k) =>
      api(server, 'POST', '/functions/v1/manage-staff', {
        token: owner.token,
        body: {
          action: 'create-staff-account',
          email: `staff-${start + k}@bench.test`,
          password: 'bench-password-1',
          name: `Staff ${String(start + k).padStart(3, '0')}`,
          role: 'receptionist',
          permissions: {
            dashboard: { can_read: true },
            patients: { can_read: true, can_write: true },
          },
        },
      }),
    );
    made.push(...(await Promise.all(batch)));
  }
  const today = new Date();
  const days = Array.from(
    { length: new Date(today.getFullYear(), today.getMonth() + 1, 0).getDate() },
    (_, i) => new Date(today.getFullYear(), today.getMonth(), i + 1),
  ).filter((day) => day <= today);
  const statuses = ['present', 'present', 'present', 'late', 'absent', 'holiday'];
  const rows = [];
  made.forEach(({ staff_id }, s) =>
    days.forEach((day, d) => {
      const status = statuses[(s + d) % statuses.length];
      const timed = status === 'present' || status === 'late';
      const key = dateKey(day);
      rows.push({
        staff_id,
        date: key,
        status,
        clock_in_at: timed ? new Date(`${key}T09:0${s % 10}:00`).toISOString() : null,
        clock_out_at: timed ? new Date(`${key}T17:3${d % 10}:00`).toISOString() : null,
      });
    }),
  );
  for (let start = 0; start < rows.length; start += 1000) {
    await api(server, 'POST', '/rest/v1/attendance', {
      token: owner.token,
      body: rows.slice(start, start + 1000),
    });
  }
  console.log(
    `seeded ${STAFF} staff and ${rows.length} attendance rows in ${Math.round(performance.now() - seedStart)} ms`,
  );

  const page = await signIn(server, browser, owner.email);
  await page.evaluate(() => localStorage.setItem('veltrano_install_banner_dismissed', '1'));
  await skipSetupChecklist(page);
  const results = { chips: [], month: [], rerender: [], csv: [] };
  for (let run = 0; run < RUNS; run += 1) {
    // Access chips: from opening the page until every member's chip holds its count.
    const opened = performance.now();
    await page.goto(`${server.url}/admin/staff`);
    await page.waitForFunction(
      (count) => {
        const chips = [...document.querySelectorAll('td button')].filter((b) =>
          / of 15 modules|Full access/.test(b.textContent),
        );
        return chips.length === count && chips.every((b) => !b.textContent.startsWith('0 of'));
      },
      STAFF + 1,
      { timeout: 60000, polling: 'raf' },
    );
    results.chips.push(performance.now() - opened);

    // Month view: from the click until the grid holds every member and day.
    await page.getByRole('tab', { name: 'Attendance' }).click();
    await page.getByRole('button', { name: 'Export' }).waitFor();
    await page.waitForFunction(() => !document.querySelector('[aria-label="Loading"]'));
    results.month.push(
      await page.evaluate(
        ({ staff, dayCount }) =>
          new Promise((resolve) => {
            const start = performance.now();
            const month = [...document.querySelectorAll('button')].find(
              (b) => b.textContent === 'month',
            );
            month.click();
            const check = () => {
              const table = [...document.querySelectorAll('table')].at(-1);
              const grid = table?.querySelector('thead tr')?.children.length === dayCount + 3;
              const rowsIn = table?.querySelectorAll('tbody tr').length === staff;
              if (grid && rowsIn) resolve(performance.now() - start);
              else requestAnimationFrame(check);
            };
            requestAnimationFrame(check);
          }),
        {
          staff: STAFF + 1,
          dayCount: new Date(today.getFullYear(), today.getMonth() + 1, 0).getDate(),
        },
      ),
    );

    // The same grid rendered again without reads: the search narrows it and lets go.
    const search = page.getByLabel('Search employees');
    await search.fill('Staff 19');
    results.rerender.push(
      await page.evaluate(
        (staff) =>
          new Promise((resolve) => {
            const input = document.querySelector('input[aria-label="Search employees"]');
            const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
            const start = performance.now();
            setter.call(input, '');
            input.dispatchEvent(new Event('input', { bubbles: true }));
            const check = () => {
              const table = [...document.querySelectorAll('table')].at(-1);
              if (table?.querySelectorAll('tbody tr').length === staff)
                resolve(performance.now() - start);
              else requestAnimationFrame(check);
            };
            requestAnimationFrame(check);
          }),
        STAFF + 1,
      ),
    );

    // CSV: the Export click builds the whole month's text and hands it to the download.
    const [download] = await Promise.all([
      page.waitForEvent('download'),
      page.evaluate(() => {
        const button = [...document.querySelectorAll('button')].find(
          (b) => b.textContent.trim() === 'Export',
        );
        const start = performance.now();
        button.click();
        window.__csvMs = performance.now() - start;
      }),
    ]);
    await download.cancel();
    results.csv.push(await page.evaluate(() => window.__csvMs));
  }

  const line = (name, values, budget) =>
    console.log(
      `${name}: median ${median(values).toFixed(1)} ms, worst ${Math.max(...values).toFixed(1)} ms` +
        (budget ? ` (budget ${budget} ms)` : ''),
    );
  line('Access chips filled (201 count reads)', results.chips, BUDGET.chips);
  line('Month view shown (reads and render)', results.month, BUDGET.month);
  line('Month view re-rendered (render alone)', results.rerender);
  line('Month CSV built and handed over', results.csv, BUDGET.csv);
} finally {
  await browser.close();
  await server.stop();
}
