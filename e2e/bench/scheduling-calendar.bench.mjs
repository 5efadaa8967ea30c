// Calendar benchmark: a clinic with 10,000 appointments, Chromium on the week view.
// Measures the full reload (both reads and the re-render) from the refresh button, and
// the longest main-thread task while the 15-second reload runs on its own.
//
// Run (after `npx vite build` and building veltrano-server):
//   VELTRANO_BIN=build-sched/bin/veltrano-server node e2e/bench/scheduling-calendar.bench.mjs
import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import { BENCH_PASSWORD, benchApi, seedBenchClinic } from '../support/benchClinic.mjs';
import { median } from '../support/benchTiming.mjs';
import { submitSignIn } from '../tests/fixtures.mjs';

const APPOINTMENTS = 10_000;
const PATIENTS = 2_000;
const RELOADS = 7;

const server = await startServer();
const browser = await launchBrowser();

const api = benchApi(server);

try {
  const { email, appointmentsMs: seedMs } = await seedBenchClinic(api, {
    patients: PATIENTS,
    appointments: APPOINTMENTS,
  });

  const page = await browser.newPage();
  page.setDefaultTimeout(60000);
  await page.setViewportSize({ width: 1440, height: 900 });
  await submitSignIn(server, page, { email, password: BENCH_PASSWORD });
  await page.waitForURL(`${server.url}/home`);
  await page.goto(`${server.url}/appointment`);
  await page.getByRole('button', { name: 'Week', exact: true }).click();
  const refresh = page.getByRole('button', { name: 'Refresh' });
  await page.waitForFunction(
    () => !document.querySelector('button[aria-label="Refresh"]')?.disabled,
  );
  await page.getByTestId('appointment-block').first().waitFor();

  await page.evaluate(() => {
    window.__longTasks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.__longTasks.push(entry.duration);
    }).observe({ type: 'longtask' });
  });

  const reloads = [];
  for (let i = 0; i < RELOADS; i++) {
    const started = await page.evaluate(() => performance.now());
    await refresh.click();
    await page.waitForFunction(
      () => !document.querySelector('button[aria-label="Refresh"]')?.disabled,
      null,
      { polling: 'raf' },
    );
    reloads.push((await page.evaluate(() => performance.now())) - started);
  }
  const clickedTasks = await page.evaluate(() => window.__longTasks.splice(0));

  // Leave the page alone across two of its own 15-second reloads.
  await page.waitForTimeout(31000);
  const timerTasks = await page.evaluate(() => window.__longTasks.splice(0));

  const blocks = await page.getByTestId('appointment-block').count();
  const report = {
    appointments: APPOINTMENTS,
    weekBlocksShown: blocks,
    seedMs: Math.round(seedMs),
    reloadMs: {
      median: Math.round(median(reloads)),
      min: Math.round(Math.min(...reloads)),
      max: Math.round(Math.max(...reloads)),
    },
    longestTaskDuringClickedReloadsMs: Math.round(Math.max(0, ...clickedTasks)),
    longestTaskDuringTimerReloadsMs: Math.round(Math.max(0, ...timerTasks)),
    longTasksDuringTimerReloads: timerTasks.length,
  };
  console.log(JSON.stringify(report, null, 2));
  if (report.longestTaskDuringTimerReloadsMs > 200) {
    console.error('A task of the 15-second reload ran over 200 ms.');
    process.exitCode = 1;
  }
} finally {
  await browser.close();
  await server.stop();
}
