// The app on a clinic's real network: Chromium's network emulation at a slow mobile profile
// (150 ms round trip, 1.6 Mbit/s down, 750 kbit/s up, the processor four times slower) and
// at 3G (300 ms, 700 kbit/s), on a clinic of 30 patients with its master password set.
// For each opening: how long until it settled (its last request answered, what it shows
// drawn), its backend requests, how many repeat one of the same opening, and in how many
// waves they went (a request sent before any of its wave was answered joins it).
//
// Run (after `npm run build` and building veltrano-server):
//   node e2e/bench/slow-network.bench.mjs [--runs 1]
import { execFileSync } from 'node:child_process';

import { startServer } from '../harness/server.mjs';
import { recordBackendRequests, repeatedRequests, waveCount } from '../support/backendRequests.mjs';
import { emulateNetwork, launchPerfBrowser, SLOW_MOBILE } from '../support/webperf.mjs';
import { createOwner, createPatient, PASSWORD, setMasterPassword } from '../tests/fixtures.mjs';

const args = process.argv.slice(2);
const RUNS = Number(args[args.indexOf('--runs') + 1]) || 1;
// --trace also lists each opening's backend requests with when they went out and came back.
const TRACE = args.includes('--trace');
const MASTER_PASSWORD = '246810';
const PATIENTS = 30;
const READY_TIMEOUT_MS = 120_000;

const PROFILES = [
  { name: 'slow 4G', ...SLOW_MOBILE },
  { name: '3G', latencyMs: 300, downKbit: 700, upKbit: 700, cpuSlowdown: 4 },
];

// The targets hold on the slow mobile profile.
const TARGETS = {
  'sign-in to dashboard': { ms: 3000, waves: 4, requests: 15 },
  'home again, warm': { ms: 1500 },
  appointments: { ms: 1000, waves: 2 },
  patients: { ms: 1000, waves: 2 },
  finance: { ms: 1000, waves: 2 },
};

const load = () => execFileSync('uptime', { encoding: 'utf8' }).trim();

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Every request of the page with when it went out and came back, backend or not. */
function recordAll(page) {
  const entries = new Map();
  page.on('request', (request) => {
    // What the page fetches in the background for later keeps no opening from settling.
    const purpose = request.headers()['sec-purpose'] ?? request.headers().purpose ?? '';
    if (!purpose.includes('prefetch')) entries.set(request, { sentAt: Date.now(), doneAt: null });
  });
  const done = (request) => {
    const entry = entries.get(request);
    if (entry) entry.doneAt = Date.now();
  };
  page.on('requestfinished', done);
  page.on('requestfailed', done);
  const list = () => [...entries.values()];
  return {
    // The last answer of whatever went out from `since` on.
    lastDoneAfter: (since) =>
      Math.max(
        since,
        ...list()
          .filter((e) => e.sentAt >= since)
          .map((e) => e.doneAt ?? since),
      ),
    /** Until nothing is on its way and nothing went out or came back for `quietMs`. */
    async settle(quietMs = 750) {
      const deadline = Date.now() + READY_TIMEOUT_MS;
      while (Date.now() < deadline) {
        const open = list().some((e) => e.doneAt === null);
        const lastMove = Math.max(0, ...list().map((e) => Math.max(e.sentAt, e.doneAt ?? 0)));
        if (!open && Date.now() - lastMove >= quietMs) return;
        await pause(50);
      }
      throw new Error('The page never settled.');
    },
  };
}

async function emulate(context, page, profile) {
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await emulateNetwork(cdp, profile);
  return cdp;
}

/** Runs `act`, waits for `ready` and for the network to rest, and answers the opening's figures. */
async function opening(backend, all, act, ready) {
  const start = Date.now();
  await act();
  await ready();
  const readyAt = Date.now();
  await all.settle();
  const sent = backend.list().filter((entry) => entry.sentAt >= start);
  const settledAt = Math.max(readyAt, all.lastDoneAfter(start));
  if (TRACE) {
    for (const entry of sent) {
      const { pathname, search } = new URL(entry.url);
      const times = `${entry.sentAt - start}-${(entry.answeredAt ?? NaN) - start} ms`;
      console.error(`  ${times} ${entry.method} ${pathname}${search.slice(0, 90)}`);
    }
    console.error(`  settled at ${settledAt - start} ms, drawn at ${readyAt - start} ms`);
  }
  return {
    ms: settledAt - start,
    requests: sent.length,
    repeats: repeatedRequests(sent).length,
    waves: waveCount(sent),
    repeated: repeatedRequests(sent),
  };
}

async function measureProfile(browser, server, owner, profile) {
  const context = await browser.newContext({
    serviceWorkers: 'block',
    viewport: { width: 1280, height: 800 },
  });
  await context.addInitScript(() => sessionStorage.setItem('splash_shown', '1'));
  const page = await context.newPage();
  const cdp = await emulate(context, page, profile);
  const backend = recordBackendRequests(page);
  const all = recordAll(page);
  const results = {};
  const main = () => page.getByRole('navigation', { name: 'Main' });

  await page.goto(`${server.url}/login`, { timeout: READY_TIMEOUT_MS });
  await page.getByLabel('Email').fill(owner.email);
  await page.getByLabel('Password').fill(PASSWORD);
  if (TRACE) console.error(`${profile.name} sign-in to dashboard:`);
  results['sign-in to dashboard'] = await opening(
    backend,
    all,
    () => page.getByRole('button', { name: 'Login' }).click(),
    async () => {
      await page.waitForURL(`${server.url}/home`, { timeout: READY_TIMEOUT_MS });
      await page
        .getByRole('form', { name: 'Enter master password' })
        .waitFor({ timeout: READY_TIMEOUT_MS });
    },
  );

  // Unlocked once, the dashboard stays open for the rest of the browser session.
  const lock = page.getByRole('form', { name: 'Enter master password' });
  await lock.locator('input').fill(MASTER_PASSWORD);
  await lock.getByRole('button', { name: 'Unlock' }).click();
  await lock.waitFor({ state: 'detached', timeout: READY_TIMEOUT_MS });
  await all.settle();

  if (TRACE) console.error(`${profile.name} home again, warm:`);
  results['home again, warm'] = await opening(
    backend,
    all,
    () => page.goto(`${server.url}/home`, { timeout: READY_TIMEOUT_MS }),
    () =>
      page
        .getByRole('heading', { name: /Good (morning|afternoon|evening)/ })
        .waitFor({ timeout: READY_TIMEOUT_MS }),
  );

  for (const [key, button, heading] of [
    ['appointments', 'Appointments', /Appointments/],
    ['patients', 'Patients', /Patients/],
    ['finance', 'Finance', /Finance/],
  ]) {
    if (TRACE) console.error(`${profile.name} ${key}:`);
    results[key] = await opening(
      backend,
      all,
      () => main().getByRole('button', { name: button, exact: true }).click(),
      () =>
        page
          .getByRole('main')
          .getByRole('heading', { name: heading, level: 1 })
          .first()
          .waitFor({ timeout: READY_TIMEOUT_MS }),
    );
  }
  await cdp.detach();
  await context.close();
  return results;
}

const server = await startServer();
const browser = await launchPerfBrowser();
try {
  const owner = await createOwner(server);
  await setMasterPassword(server, owner, MASTER_PASSWORD);
  for (let i = 0; i < PATIENTS; i++) {
    await createPatient(server, owner, `Patient ${i + 1}`, `91234${String(i).padStart(5, '0')}`);
  }
  const report = { loadBefore: load(), runs: RUNS, results: {} };
  for (const profile of PROFILES) {
    const runs = [];
    for (let i = 0; i < RUNS; i++) runs.push(await measureProfile(browser, server, owner, profile));
    // The median run of each opening by its time.
    report.results[profile.name] = Object.fromEntries(
      Object.keys(runs[0]).map((key) => {
        const sorted = runs.map((run) => run[key]).sort((a, b) => a.ms - b.ms);
        return [key, sorted[Math.floor(sorted.length / 2)]];
      }),
    );
  }
  report.loadAfter = load();
  console.log(JSON.stringify(report, null, 2));
  const misses = [];
  for (const [key, target] of Object.entries(TARGETS)) {
    const figures = report.results['slow 4G'][key];
    if (figures.repeats > 0) misses.push(`${key}: ${figures.repeats} repeated reads`);
    for (const [figure, limit] of Object.entries(target)) {
      if (figures[figure] > limit) misses.push(`${key}: ${figure} ${figures[figure]} > ${limit}`);
    }
  }
  for (const miss of misses) console.error(`Missed on slow 4G: ${miss}`);
  if (misses.length) process.exitCode = 1;
} catch (failure) {
  console.error(failure.message);
  console.error(server.log().split('\n').slice(-25).join('\n'));
  process.exitCode = 1;
} finally {
  await browser.close();
  await server.stop();
}
