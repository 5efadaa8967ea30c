// Five busy years: seeds the large clinic through the API, then opens each screen a clinic
// lives in, in headless Chromium at 1366x768 with an empty HTTP cache, and prints for each
// the time until the screen shows its content and no request has been open for 600 ms, the
// requests and bytes on the wire, and the longest main-thread task after that moment (and
// over the whole load). Targets: ready within 3 s, at most 5 MB, no task over 200 ms after.
//
// Run (after `npm run build` and building veltrano-server; seeding takes a few minutes):
//   node e2e/bench/large-clinic.bench.mjs [--runs 1] [--answers] [--scale 0.02]
import { launchPerfBrowser } from '../support/webperf.mjs';
import { startServer } from '../harness/server.mjs';
import { LARGE_CLINIC, seedLargeClinic } from '../support/largeClinic.mjs';
import { PASSWORD } from '../tests/fixtures.mjs';

const args = process.argv.slice(2);
const RUNS = Number(args[args.indexOf('--runs') + 1]) || 1;
// --scale 0.02 seeds a fiftieth of the clinic, to try the script itself quickly.
const SCALE = Number(args[args.indexOf('--scale') + 1]) || 1;
const QUIET_MS = 600;
// Long tasks that start after the ready moment are watched for this long.
const AFTER_READY_MS = 2000;
const TIMEOUT_MS = 120_000;
// --answers lists each answer larger than this under its screen.
const LARGE_ANSWER = 200_000;
const ANSWERS = args.includes('--answers');
const TARGET = { readyMs: 3000, wireMB: 5, taskAfterMs: 200 };

const OBSERVE = `
  window.__tasks = [];
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.__tasks.push([e.startTime, e.duration]);
  }).observe({ type: 'longtask', buffered: true });
`;

// What each screen shows once its reads are in.
const SCREENS = [
  {
    name: 'sign-in to dashboard',
    path: null,
    shown: () => {
      const card = [...document.querySelectorAll('button')].find((b) =>
        b.textContent.startsWith('Total Patients'),
      );
      return (
        !!card &&
        !card.textContent.includes('—') &&
        !document.body.textContent.includes('Loading dashboard')
      );
    },
  },
  {
    name: 'appointments (today)',
    path: '/appointment',
    shown: () => document.querySelector('button[aria-label="Refresh"]')?.disabled === false,
  },
  {
    name: 'patients list',
    path: '/patients',
    shown: () =>
      /\d patients/.test(document.body.textContent) &&
      document.querySelector('button[aria-label="Refresh"]')?.disabled === false,
  },
  {
    name: 'patient profile (191 visits)',
    path: (seed) => `/patients/${seed.visitedPatientId}`,
    shown: () =>
      document.body.textContent.includes('Patient 0') &&
      !document.querySelector('[role="status"][aria-label="Loading"]'),
  },
  {
    name: "finance (Today's Collection)",
    path: '/finance',
    shown: () =>
      document
        .querySelector('[role="tab"][aria-selected="true"]')
        ?.textContent.includes("Today's Collection") &&
      document.querySelector('button[aria-label="Refresh"]')?.disabled === false,
  },
];

// Views these screens read for on first showing, from the click on their tab (not targets).
const refreshed = () => document.querySelector('button[aria-label="Refresh"]')?.disabled === false;
const TAB_VIEWS = [
  {
    name: 'finance: All payments tab',
    path: '/finance',
    shown: SCREENS[4].shown,
    tab: 'All payments',
    tabShown: () => !!document.querySelector('table[aria-label="Invoices"] tbody tr'),
  },
  {
    name: 'finance: Ledger tab',
    path: '/finance',
    shown: SCREENS[4].shown,
    tab: 'Ledger',
    tabShown: () => !!document.querySelector('table[aria-label="Ledger"] tbody tr'),
  },
  {
    name: 'patients: All Patients tab',
    path: '/patients',
    shown: SCREENS[2].shown,
    tab: 'All Patients',
    tabShown: refreshed,
  },
];

/**
 * Follows the page's requests: the open ones (through the page's own request events) and
 * the bytes that came over the wire (through the DevTools protocol), and the last activity.
 */
async function watchNetwork(context, page) {
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.clearBrowserCache');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  const open = new Set();
  const net = { requests: 0, bytes: 0, last: Date.now(), open };
  page.on('request', (request) => {
    net.requests += 1;
    open.add(request);
    net.last = Date.now();
  });
  const done = (request) => {
    if (open.delete(request)) net.last = Date.now();
  };
  page.on('requestfinished', done);
  page.on('requestfailed', done);
  const urls = new Map();
  net.large = [];
  cdp.on('Network.requestWillBeSent', (e) => urls.set(e.requestId, e.request.url));
  cdp.on('Network.loadingFinished', (e) => {
    net.bytes += e.encodedDataLength ?? 0;
    if (e.encodedDataLength > LARGE_ANSWER)
      net.large.push([urls.get(e.requestId), e.encodedDataLength]);
  });
  net.reset = () => {
    net.requests = open.size;
    net.bytes = 0;
    net.large = [];
    net.last = Date.now();
  };
  net.detach = () => cdp.detach();
  return net;
}

/**
 * Waits until the screen shows its content and no request has been open for 600 ms; answers
 * the later of the last request's end and the moment the content was first seen (to 50 ms).
 */
async function settle(page, net, shown, start) {
  const deadline = start + TIMEOUT_MS;
  let seenSince = null;
  for (;;) {
    const visible = await page.evaluate(shown).catch(() => false);
    seenSince = visible ? (seenSince ?? Date.now()) : null;
    const quietFor = Date.now() - net.last;
    if (visible && net.open.size === 0 && quietFor >= QUIET_MS)
      return Math.max(net.last, seenSince);
    if (Date.now() > deadline) {
      throw new Error(
        `did not settle within 120 s (shown: ${visible}; open: ${[...net.open].map((r) => r.url()).join(' ')})`,
      );
    }
    await page.waitForTimeout(50);
  }
}

async function measure(browser, seed, screen) {
  const context = await browser.newContext({
    serviceWorkers: 'block',
    viewport: { width: 1366, height: 768 },
    storageState: screen.path ? seed.storage : undefined,
  });
  await context.addInitScript(() => sessionStorage.setItem('splash_shown', '1'));
  await context.addInitScript(OBSERVE);
  const page = await context.newPage();
  const net = await watchNetwork(context, page);
  let start;
  if (screen.path) {
    const path = typeof screen.path === 'function' ? screen.path(seed) : screen.path;
    start = Date.now();
    net.reset();
    await page.goto(seed.url + path, { waitUntil: 'commit' });
  } else {
    await page.goto(`${seed.url}/login`);
    await page.getByLabel('Email').fill(seed.owner.email);
    await page.getByLabel('Password').fill(PASSWORD);
    await page.getByLabel('Remember me').check();
    await page.waitForTimeout(QUIET_MS);
    start = Date.now();
    net.reset();
    await page.evaluate(() => (window.__tasks = []));
    await page.getByRole('button', { name: 'Login' }).click();
  }
  let readyAt;
  try {
    readyAt = await settle(page, net, screen.shown, start);
    if (screen.tab) {
      start = Date.now();
      net.reset();
      await page.getByRole('tab', { name: screen.tab }).click();
      readyAt = await settle(page, net, screen.tabShown, start);
    }
  } finally {
    // The session the sign-in made serves the screens opened by their address.
    if (!screen.path) seed.storage = await context.storageState();
    if (readyAt === undefined) await context.close();
  }
  const figures = { readyMs: readyAt - start, requests: net.requests, wireMB: net.bytes / 1e6 };
  figures.large = net.large.map(
    ([url, bytes]) => `${(bytes / 1e6).toFixed(2)} MB ${url.replace(seed.url, '')}`,
  );
  await page.waitForTimeout(AFTER_READY_MS);
  const tasks = await page.evaluate(() => window.__tasks);
  // The page's clock started at its navigation; the sign-in's at the login page's.
  const origin = await page.evaluate(() => performance.timeOrigin);
  const readyOnPage = readyAt - origin;
  figures.longestTaskAfterReadyMs = Math.round(
    Math.max(0, ...tasks.filter(([at]) => at >= readyOnPage).map(([, d]) => d)),
  );
  figures.longestTaskMs = Math.round(Math.max(0, ...tasks.map(([, d]) => d)));
  await net.detach();
  await context.close();
  return figures;
}

const server = await startServer();
const browser = await launchPerfBrowser();
try {
  const t0 = performance.now();
  const size = Object.fromEntries(
    Object.entries(LARGE_CLINIC).map(([key, n]) => [key, Math.max(1, Math.round(n * SCALE))]),
  );
  size.visitsOfOne = LARGE_CLINIC.visitsOfOne;
  const seeded = await seedLargeClinic(server, size);
  const seedSeconds = Math.round((performance.now() - t0) / 1000);
  console.log(`seeded in ${seedSeconds} s:`, JSON.stringify(seeded.timings));
  const seed = { ...seeded, url: server.url, storage: null };
  let missed = false;
  for (let run = 1; run <= RUNS; run++) {
    console.log(`run ${run}`);
    console.log(
      `${'screen'.padEnd(32)}${'ready'.padStart(9)}${'requests'.padStart(10)}${'wire'.padStart(10)}${'task>ready'.padStart(12)}${'longest'.padStart(10)}`,
    );
    for (const screen of [...SCREENS, ...TAB_VIEWS]) {
      if (screen === TAB_VIEWS[0])
        console.log('views read on first showing, from the tab click (not targets):');
      let f;
      try {
        f = await measure(browser, seed, screen);
      } catch (failure) {
        // A screen that never settles is a figure too; the others are still measured.
        console.log(`${screen.name.padEnd(32)}  ${failure.message.split('\n')[0]}`);
        missed ||= !screen.tab;
        continue;
      }
      const miss =
        !screen.tab &&
        (f.readyMs > TARGET.readyMs ||
          f.wireMB > TARGET.wireMB ||
          f.longestTaskAfterReadyMs > TARGET.taskAfterMs);
      missed ||= miss;
      console.log(
        `${screen.name.padEnd(32)}${`${f.readyMs} ms`.padStart(9)}${String(f.requests).padStart(10)}${`${f.wireMB.toFixed(2)} MB`.padStart(10)}${`${f.longestTaskAfterReadyMs} ms`.padStart(12)}${`${f.longestTaskMs} ms`.padStart(10)}${miss ? '  MISSED' : ''}`,
      );
      if (ANSWERS) for (const line of f.large) console.log(`    ${line}`);
    }
  }
  if (missed) process.exitCode = 1;
} catch (failure) {
  console.error(failure.message);
  console.error(server.log().split('\n').slice(-25).join('\n'));
  process.exitCode = 1;
} finally {
  await browser.close();
  await server.stop();
}
