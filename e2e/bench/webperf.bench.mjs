// First-load benchmark: the login page, the dashboard and the calendar of a clinic with
// 10,000 appointments, each loaded cold (empty HTTP cache, no service worker) in headless
// Chromium, unthrottled and under a slow mobile profile. Records first and largest
// contentful paint, the longest task and the script and style bytes that came over the wire
// (the median of three loads), and checks them against the targets.
//
// Run (after `npm run build` and building veltrano-server):
//   node e2e/bench/webperf.bench.mjs [--runs 3] [--identity]
// --identity asks for uncompressed answers, as a server without compression would send.
import { startServer } from '../harness/server.mjs';
import { BENCH_PASSWORD, benchApi, seedBenchClinic } from '../support/benchClinic.mjs';
import { launchPerfBrowser, measureLoad, medianOf, SLOW_MOBILE } from '../support/webperf.mjs';

const args = process.argv.slice(2);
const RUNS = Number(args[args.indexOf('--runs') + 1]) || 3;
const IDENTITY = args.includes('--identity');
const APPOINTMENTS = 10_000;
const PATIENTS = 2_000;
// Longer than the calendar's 15-second reload: a read slower than that never settles.
const READY_TIMEOUT_MS = 60_000;

const TARGETS = [
  ['unthrottled', 'login', 'scriptKB', 120],
  ['unthrottled', 'login', 'lcpMs', 800],
  ['unthrottled', 'login', 'longestTaskMs', 100],
  ['unthrottled', 'calendar', 'lcpMs', 1200],
  ['slow mobile', 'login', 'lcpMs', 3000],
];

const server = await startServer();
const browser = await launchPerfBrowser();

const api = benchApi(server);

const PAGES = [
  { name: 'login', path: '/login', ready: (p) => p.getByRole('button', { name: 'Login' }) },
  {
    name: 'dashboard',
    path: '/home',
    ready: (p) =>
      p
        .getByRole('dialog', { name: 'Let us get your clinic ready' })
        .waitFor({ timeout: READY_TIMEOUT_MS }),
  },
  {
    name: 'calendar',
    path: '/appointment',
    // Drawn once the reads are in: the refresh button is enabled again.
    ready: (p) =>
      p.waitForFunction(
        () => document.querySelector('button[aria-label="Refresh"]')?.disabled === false,
        null,
        { timeout: READY_TIMEOUT_MS },
      ),
  },
];

try {
  const { email } = await seedBenchClinic(api, { patients: PATIENTS, appointments: APPOINTMENTS });
  const context = await browser.newContext({
    serviceWorkers: 'block',
    viewport: { width: 1280, height: 800 },
    extraHTTPHeaders: IDENTITY ? { 'Accept-Encoding': 'identity' } : {},
  });
  // Signed in once, remembered in local storage for the loads of the signed-in pages.
  const signIn = await context.newPage();
  await signIn.goto(`${server.url}/login`);
  await signIn.getByLabel('Email').fill(email);
  await signIn.getByLabel('Password').fill(BENCH_PASSWORD);
  await signIn.getByLabel('Remember me').check();
  await signIn.getByRole('button', { name: 'Login' }).click();
  await signIn.waitForURL(`${server.url}/home`);
  await signIn.evaluate(() => sessionStorage.setItem('splash_shown', '1'));
  await context.addInitScript(() => sessionStorage.setItem('splash_shown', '1'));
  await signIn.close();

  const report = { compressed: !IDENTITY, runs: RUNS, results: {} };
  for (const [profileName, profile] of [
    ['unthrottled', null],
    ['slow mobile', SLOW_MOBILE],
  ]) {
    for (const target of PAGES) {
      const runs = [];
      for (let i = 0; i < RUNS; i++) {
        // The login page is measured signed out: a session would send it on to /home.
        const loadContext =
          target.name === 'login'
            ? await browser.newContext({
                serviceWorkers: 'block',
                viewport: { width: 1280, height: 800 },
                extraHTTPHeaders: IDENTITY ? { 'Accept-Encoding': 'identity' } : {},
              })
            : context;
        try {
          runs.push(
            await measureLoad(loadContext, server.url + target.path, {
              profile,
              ready: target.ready,
            }),
          );
        } catch (failure) {
          // A page that never gets ready is a figure too (an older client may never finish
          // its reads on the slow profile); the other pages are still measured.
          console.error(failure.message.split('\n')[0]);
          runs.length = 0;
          break;
        } finally {
          if (loadContext !== context) await loadContext.close();
        }
      }
      report.results[`${profileName} ${target.name}`] = runs.length
        ? medianOf(runs)
        : { notReady: true };
    }
  }
  console.log(JSON.stringify(report, null, 2));
  const misses = TARGETS.filter(([profile, name, key, limit]) => {
    const figures = report.results[`${profile} ${name}`];
    return figures.notReady || figures[key] > limit;
  });
  for (const [profile, name, key, limit] of misses) {
    const figures = report.results[`${profile} ${name}`];
    const value = figures.notReady ? 'never ready' : figures[key];
    console.error(`Missed: ${profile} ${name} ${key} ${value} > ${limit}`);
  }
  if (misses.length) process.exitCode = 1;
} catch (failure) {
  console.error(failure.message);
  console.error(server.log().split('\n').slice(-25).join('\n'));
  process.exitCode = 1;
} finally {
  await browser.close();
  await server.stop();
}
