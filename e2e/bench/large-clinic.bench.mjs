// Five busy years: seeds the large clinic through the API, then opens each screen a clinic
// lives in, in headless Chromium at 1366x768 with an empty HTTP cache, and prints for each
// the time until the screen shows its content and no request has been open for 600 ms, the
// requests and bytes on the wire, and the longest main-thread task after that moment (and
// over the whole load). Targets: ready within 3 s, at most 5 MB, no task over 200 ms after.
//
// Beside the screens it quotes what the patients list costs the server: a page of 50 at the
// list's top, middle and end, and the export's walk of every patient (targets 10 ms, 5 s).
//
// Then it goes on as the clinic would from those screens (the actions below): back through
// twelve months and five years of the calendar by clicks, the finance tabs and drill-down,
// finance's long lists scrolled through forty pages and a key typed in their search after,
// the dashboard's sheets on All time and a five-year report. For each it prints the waiting
// (for a walk, the time beyond its clicks' own pace), the requests (and how many the page
// cut off), bytes, the longest task, the longest time from a keystroke to its paint, and the
// server's resident memory after it; and the server's memory before and after the actions
// and after a minute idle.
//
// Run (after `npm run build` and building veltrano-server; seeding takes a few minutes):
//   node e2e/bench/large-clinic.bench.mjs [--runs 1] [--answers] [--scale 0.02]
//     [--only calendar,appointments]   (only the screens and actions whose name holds one)
//     [--no-money]   (one invoice instead of 120,000: for the calendar's figures alone)
import { launchPerfBrowser } from '../support/webperf.mjs';
import { startServer } from '../harness/server.mjs';
import { benchApi } from '../support/benchClinic.mjs';
import { LARGE_CLINIC, seedLargeClinic, serverRssMB } from '../support/largeClinic.mjs';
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
const NO_MONEY = args.includes('--no-money');
const ONLY = args.includes('--only') ? args[args.indexOf('--only') + 1].split(',') : null;
const picked = ({ name }) => !ONLY || ONLY.some((text) => name.includes(text));
const TARGET = { readyMs: 3000, wireMB: 5, taskAfterMs: 200 };

const OBSERVE = `
  window.__tasks = [];
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.__tasks.push([e.startTime, e.duration]);
  }).observe({ type: 'longtask', buffered: true });
  window.__events = [];
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.__events.push([e.startTime, e.duration, e.name]);
  }).observe({ type: 'event', durationThreshold: 16, buffered: true });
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

// The clinic going on from those screens. Each action opens its page by its address, waits
// for it (and for `prepare`) to settle, then is timed from `act` until `shown` holds and no
// request has been open for 600 ms. Targets: a calendar walk waits at most 3 s beyond its
// clicks; every other action is ready within 1.5 s (3 s for the report) and at most 2 MB; no
// task over 200 ms and no keystroke painted later than 100 ms after it.
const WALK_PACE_MS = 250;
const monthTitle = (monthsBack) => {
  const now = new Date();
  return new Date(now.getFullYear(), now.getMonth() - monthsBack, 1).toLocaleDateString('en-IN', {
    month: 'long',
    year: 'numeric',
  });
};
// Each `shown` runs in the page, with the action's `arg`: it names nothing outside itself.
// The calendar shows the month it was walked to, with its appointments drawn.
const calendarShown = (title) =>
  document.querySelector('button[aria-label="Next"]')?.nextElementSibling?.textContent === title &&
  document.querySelector('button[aria-label="Refresh"]')?.disabled === false &&
  !!document.querySelector('[data-testid^="month-day-"] button');
// A dashboard sheet with its figures in; with `period`, that period's.
const sheetShown = ({ name, period }) => {
  const sheet = document.querySelector(`[role="dialog"][aria-label="${name}"]`);
  return (
    !!sheet &&
    !sheet.querySelector('[role="status"][aria-label="Loading"]') &&
    (!period ||
      [...sheet.querySelectorAll('button[aria-pressed="true"]')].some(
        (b) => b.textContent === period,
      ))
  );
};
// A figure card of the dashboard: its label, then its figure.
const dashboardCard = (page, name) =>
  page.getByRole('button', { name: new RegExp(`^${name}\\s*[\\d₹]`) });
// The dashboard offers a clinic without a master password its set-up on every visit.
const skipSetupOffer = async (page) => {
  const offer = page.getByRole('dialog', { name: 'Let us get your clinic ready' });
  await offer.waitFor({ timeout: 5000 }).catch(() => {});
  if (!(await offer.isVisible())) return;
  await offer.getByRole('button', { name: 'Skip' }).click();
  await offer.waitFor({ state: 'detached' });
};
const financeTab = (label) => async (page) =>
  page.getByRole('tab', { name: label, exact: true }).click();

// Finance's long lists: forty pages of fifty scrolled through, then a key typed in the search.
const LIST_PAGES = 40;
// In the page: whether the list's last drawn row is at least its `rows`th (rows say their place).
const listedTo = ({ table, rows }) => {
  const drawn = document.querySelectorAll(`table[aria-label="${table}"] tbody tr[aria-rowindex]`);
  const last = drawn[drawn.length - 1];
  return !!last && Number(last.getAttribute('aria-rowindex')) - 1 >= rows;
};
// In the page: the search's first rows drawn, or its empty note.
const searchedList = ({ table, key }) =>
  document.querySelector('input[type="search"]')?.value === key &&
  (!!document.querySelector(`table[aria-label="${table}"] tbody tr[aria-rowindex]`) ||
    /No (invoices|ledger entries) found\./.test(document.body.textContent));

/** Wheels down the page, as a hand flicking it would, until the list has drawn `rows` rows. */
async function scrollListTo(page, table, rows) {
  await page.mouse.move(683, 600);
  while (!(await page.evaluate(listedTo, { table, rows }))) {
    await page.mouse.wheel(0, 2500);
    await page.waitForTimeout(50);
  }
}

/** For each long finance list: the forty-page scroll, and the key typed in its search after it. */
function financeListActions() {
  return [
    ['All payments', 'Invoices'],
    ['Ledger', 'Ledger'],
  ].flatMap(([tab, table]) => {
    const base = { path: '/finance', ready: SCREENS[4].shown, prepared: listedTo };
    return [
      {
        ...base,
        name: `finance: ${tab}, ${LIST_PAGES} pages scrolled`,
        prepare: financeTab(tab),
        preparedArg: { table, rows: 1 },
        act: (page) => scrollListTo(page, table, LIST_PAGES * 50),
        shown: listedTo,
        arg: { table, rows: LIST_PAGES * 50 },
        targetMs: 10_000,
      },
      {
        ...base,
        name: `finance: ${tab}, a key after ${LIST_PAGES} pages`,
        prepare: async (page) => {
          await financeTab(tab)(page);
          await scrollListTo(page, table, LIST_PAGES * 50);
        },
        preparedArg: { table, rows: LIST_PAGES * 50 },
        act: async (page) => {
          await page.getByPlaceholder('Search transactions...').focus();
          await page.keyboard.press('1');
        },
        shown: searchedList,
        arg: { table, key: '1' },
      },
    ];
  });
}

/**
 * Clicks Previous `clicks` times in the month view, one click every WALK_PACE_MS as a quick
 * hand would (a click that cannot be taken in time is late, and its lateness is waiting), and
 * a keystroke into a field of the bench's own after each click.
 */
const walkBack = (clicks) => async (page) => {
  const box = await page.getByRole('button', { name: 'Previous', exact: true }).boundingBox();
  const probe = page.locator('#bench-typing');
  const start = Date.now();
  for (let i = 0; i < clicks; i++) {
    const due = start + i * WALK_PACE_MS;
    if (Date.now() < due) await page.waitForTimeout(due - Date.now());
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    // A page held up longer than Playwright's 30 s is a figure too, not a failure.
    await probe.focus({ timeout: TIMEOUT_MS });
    await page.keyboard.press('x');
  }
  return (clicks - 1) * WALK_PACE_MS;
};
const monthView = async (page) => {
  await page.evaluate(() => {
    const probe = Object.assign(document.createElement('input'), { id: 'bench-typing' });
    probe.style.cssText = 'position:fixed;bottom:0;right:0;width:40px;opacity:0.01';
    document.body.append(probe);
  });
  await page.getByRole('button', { name: 'Month', exact: true }).click();
};

const ACTIONS = [
  {
    name: 'calendar: 12 months back',
    path: '/appointment',
    ready: SCREENS[1].shown,
    prepare: monthView,
    act: walkBack(12),
    arg: monthTitle(12),
    shown: calendarShown,
    walk: true,
  },
  {
    name: 'calendar: 5 years back',
    path: '/appointment',
    ready: SCREENS[1].shown,
    prepare: monthView,
    act: walkBack(60),
    arg: monthTitle(60),
    shown: calendarShown,
    walk: true,
    // The page left open at the old month: its own reloads, twice.
    idleAfterMs: 31_000,
  },
  {
    name: 'finance: All payments tab',
    path: '/finance',
    ready: SCREENS[4].shown,
    act: financeTab('All payments'),
    shown: TAB_VIEWS[0].tabShown,
  },
  {
    name: 'finance: Ledger tab',
    path: '/finance',
    ready: SCREENS[4].shown,
    act: financeTab('Ledger'),
    shown: TAB_VIEWS[1].tabShown,
  },
  {
    name: 'finance: Outstanding drill-down',
    path: '/finance',
    ready: SCREENS[4].shown,
    prepare: financeTab('All payments'),
    prepared: TAB_VIEWS[0].tabShown,
    act: (page) => page.getByRole('button', { name: /^Outstanding/ }).click(),
    shown: () => {
      const panel = document.querySelector('[role="dialog"][aria-label="Outstanding"]');
      return !!panel?.querySelector('li, p.mt-4');
    },
  },
  ...[
    ['Appointments', 'Appointments'],
    ['Outstanding', 'Outstanding'],
    ['Revenue', 'Revenue collected'],
  ].map(([name, title]) => ({
    name: `dashboard: ${name} sheet (All time)`,
    path: '/home',
    ready: SCREENS[0].shown,
    prepare: skipSetupOffer,
    act: (page) => dashboardCard(page, name).click(),
    shown: sheetShown,
    arg: { name: title },
  })),
  {
    name: 'dashboard: Appointments sheet, Today',
    path: '/home',
    ready: SCREENS[0].shown,
    prepare: async (page) => {
      await skipSetupOffer(page);
      await dashboardCard(page, 'Appointments').click();
    },
    prepared: sheetShown,
    preparedArg: { name: 'Appointments' },
    act: (page) =>
      page
        .getByRole('dialog', { name: 'Appointments' })
        .getByRole('button', { name: 'Today', exact: true })
        .click(),
    shown: sheetShown,
    arg: { name: 'Appointments', period: 'Today' },
  },
  {
    name: 'reports: Monthly Revenue, 5 years',
    path: '/reports',
    ready: () =>
      [...document.querySelectorAll('button')].some((b) =>
        b.textContent.includes('Monthly Revenue'),
      ),
    prepare: async (page) => {
      await page.getByRole('button', { name: /Monthly Revenue/ }).click();
      const dialog = page.getByRole('dialog', { name: 'Monthly Revenue' });
      const now = new Date();
      const key = (d) => d.toLocaleDateString('en-CA');
      await dialog
        .getByLabel('From')
        .fill(key(new Date(now.getFullYear() - 5, now.getMonth(), now.getDate())));
      await dialog.getByLabel('To').fill(key(now));
    },
    act: (page) => page.getByRole('button', { name: 'Generate Report' }).click(),
    shown: () =>
      /Report generated successfully|Could not generate report/.test(document.body.textContent),
    outcome: () =>
      [...document.querySelectorAll('[role="status"], [role="alert"]')]
        .map((t) => t.textContent)
        .find((t) => /Report generated|Could not generate/.test(t)),
    targetMs: 3000,
  },
];
ACTIONS.push(...financeListActions());

// The dashboard as the server counts its cards, and the calendar's busy week far back.
// Targets: the dashboard opens with at most 300 kB read and no task over 200 ms; the period
// switches run with no task over 100 ms; the week five years back has no task over 200 ms.
function dashboardAndWeekActions() {
  const periodShown = (key) =>
    document.querySelector('select[aria-label="Period"]')?.value === key &&
    [...document.querySelectorAll('button')].some(
      (b) => b.textContent.startsWith('Total Patients') && !b.textContent.includes('—'),
    );
  // The week shows every block its day headers count.
  const weekShown = () => {
    const counted = [...document.querySelectorAll('span')]
      .map((s) => /^(\d+) appts$/.exec(s.textContent)?.[1])
      .filter(Boolean)
      .reduce((all, n) => all + Number(n), 0);
    return (
      document.querySelector('button[aria-label="Refresh"]')?.disabled === false &&
      counted > 0 &&
      document.querySelectorAll('[data-testid="appointment-block"]').length === counted
    );
  };
  return [
    {
      name: 'dashboard: opening from the calendar',
      path: '/appointment',
      ready: SCREENS[1].shown,
      act: (page) =>
        page
          .getByRole('navigation', { name: 'Main' })
          .getByText('Dashboard', { exact: true })
          .click(),
      shown: SCREENS[0].shown,
      wireTargetMB: 0.3,
    },
    {
      name: 'dashboard: five period switches',
      path: '/home',
      ready: SCREENS[0].shown,
      prepare: skipSetupOffer,
      act: async (page) => {
        const select = page.getByLabel('Period');
        for (const key of ['today', 'yesterday', 'last7days', 'thisMonth', 'allTime']) {
          await select.selectOption(key);
          await page.waitForTimeout(WALK_PACE_MS);
        }
        return 4 * WALK_PACE_MS;
      },
      shown: periodShown,
      arg: 'allTime',
      taskTargetMs: 100,
    },
    {
      name: 'calendar: a busy week 5 years back',
      path: '/appointment',
      ready: SCREENS[1].shown,
      prepare: async (page) => {
        await monthView(page);
        const previous = page.getByRole('button', { name: 'Previous', exact: true });
        for (let i = 0; i < 60; i++) await previous.click({ delay: 0 });
      },
      prepared: calendarShown,
      preparedArg: monthTitle(60),
      act: (page) => page.getByRole('button', { name: 'Week', exact: true }).click(),
      shown: weekShown,
    },
  ];
}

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
  net.cancelled = 0;
  cdp.on('Network.loadingFailed', (e) => {
    if (e.canceled) net.cancelled += 1;
  });
  cdp.on('Network.loadingFinished', (e) => {
    net.bytes += e.encodedDataLength ?? 0;
    if (e.encodedDataLength > LARGE_ANSWER)
      net.large.push([urls.get(e.requestId), e.encodedDataLength]);
  });
  net.reset = () => {
    net.requests = open.size;
    net.bytes = 0;
    net.cancelled = 0;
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
async function settle(page, net, shown, start, arg = null) {
  const deadline = start + TIMEOUT_MS;
  let seenSince = null;
  for (;;) {
    const visible = await page.evaluate(shown, arg).catch(() => false);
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

/**
 * The longest main-thread task, and the longest time from a keystroke to its paint, since the
 * page's moment `onPage` (its performance.now()).
 */
async function delaysSince(page, onPage) {
  const since = ([at]) => at >= onPage;
  const tasks = (await page.evaluate(() => window.__tasks)).filter(since);
  const keys = (await page.evaluate(() => window.__events)).filter(
    (e) => since(e) && /^key|input/.test(e[2]),
  );
  return {
    longestTaskMs: Math.round(Math.max(0, ...tasks.map(([, d]) => d))),
    keyToPaintMs: keys.length ? Math.round(Math.max(...keys.map(([, d]) => d))) : null,
  };
}

/** A page of the signed-in session, watched: its tasks, its keystrokes and its requests. */
async function signedInPage(browser, seed) {
  const context = await browser.newContext({
    serviceWorkers: 'block',
    viewport: { width: 1366, height: 768 },
    storageState: seed.storage,
    acceptDownloads: true,
  });
  await context.addInitScript(() => {
    sessionStorage.setItem('splash_shown', '1');
    // The set-up checklist opens by itself once per browser; these pages are not for it.
    localStorage.setItem('veltrano_setup_autoopened_v1', '1');
  });
  await context.addInitScript(OBSERVE);
  const page = await context.newPage();
  return { context, page, net: await watchNetwork(context, page) };
}

/** Opens the action's page, then times the action itself (see ACTIONS). */
async function measureAction(browser, seed, action) {
  const { context, page, net } = await signedInPage(browser, seed);
  try {
    let start = Date.now();
    await page.goto(seed.url + action.path, { waitUntil: 'commit' });
    await settle(page, net, action.ready, start);
    if (action.prepare) {
      start = Date.now();
      await action.prepare(page);
      await settle(page, net, action.prepared ?? action.ready, start, action.preparedArg);
    }
    await page.waitForTimeout(QUIET_MS);
    net.reset();
    start = Date.now();
    const onPage = await page.evaluate(() => performance.now());
    const paced = (await action.act(page)) ?? 0;
    const readyAt = await settle(page, net, action.shown, start, action.arg);
    const figures = {
      waitMs: readyAt - start - paced,
      requests: net.requests,
      cancelled: net.cancelled,
      wireMB: net.bytes / 1e6,
      outcome: action.outcome ? await page.evaluate(action.outcome) : null,
    };
    figures.large = net.large.map(
      ([url, bytes]) => `${(bytes / 1e6).toFixed(2)} MB ${url.replace(seed.url, '')}`,
    );
    await page.waitForTimeout(AFTER_READY_MS);
    Object.assign(figures, await delaysSince(page, onPage));
    if (action.idleAfterMs) {
      const idleFrom = await page.evaluate(() => performance.now());
      net.reset();
      await page.waitForTimeout(action.idleAfterMs);
      const idleTasks = (await page.evaluate(() => window.__tasks)).filter(
        ([at]) => at >= idleFrom,
      );
      figures.idle = {
        requests: net.requests,
        wireMB: net.bytes / 1e6,
        longestTaskMs: Math.round(Math.max(0, ...idleTasks.map(([, d]) => d))),
      };
    }
    return figures;
  } finally {
    await net.detach().catch(() => {});
    await context.close();
  }
}

// The patients list on the five-year clinic, step after step in one page: its opening, its All
// Patients tab, two keys typed into its search, and its export. Targets: the opening and the
// tab ready within 1.5 s and at most 1 MB, the search's rows within 1.5 s, no task over 200 ms
// in any step, and every keystroke painted within 100 ms. The export reads every patient (its
// bytes are no target) and must hold the page no longer than the others.
const PATIENT_LIST_TARGET = { readyMs: 1500, wireMB: 1, taskMs: 200, keyMs: 100 };
const patientRowsShown = () =>
  !!document.querySelector('table tbody tr[aria-rowindex]') &&
  document.querySelector('button[aria-label="Refresh"]')?.disabled === false &&
  !document.body.textContent.includes('Loading...');
const PATIENT_LIST_STEPS = [
  {
    name: 'patients: list opens',
    act: (page, seed) => page.goto(`${seed.url}/patients`, { waitUntil: 'commit' }),
    shown: SCREENS[2].shown,
  },
  {
    name: 'patients: All Patients tab',
    act: (page) => page.getByRole('tab', { name: 'All Patients' }).click(),
    shown: patientRowsShown,
  },
  {
    // The seeded patients are "Patient 0" on: two digits find a few thousand of them.
    name: 'patients: two keys typed in search',
    act: async (page) => {
      await page.getByRole('searchbox', { name: 'Search patients' }).click();
      await page.keyboard.type('42', { delay: 120 });
    },
    shown: patientRowsShown,
  },
  {
    name: 'patients: export to CSV',
    act: async (page) => {
      const downloading = page.waitForEvent('download', { timeout: TIMEOUT_MS });
      await page.getByRole('button', { name: 'More', exact: true }).click();
      await page.getByRole('menuitem', { name: /Export to CSV/ }).click();
      await downloading;
    },
    shown: () => document.body.textContent.includes('Patients exported successfully.'),
    noWireTarget: true,
  },
];

async function measurePatientList(browser, seed) {
  const { context, page, net } = await signedInPage(browser, seed);
  let missed = false;
  console.log('the patients list (targets: 1.5 s, 1 MB, tasks 200 ms, keys 100 ms):');
  console.log(
    `${'step'.padEnd(38)}${'ready'.padStart(9)}${'requests'.padStart(10)}${'wire'.padStart(10)}${'longest'.padStart(10)}${'key>paint'.padStart(11)}`,
  );
  try {
    for (const step of PATIENT_LIST_STEPS) {
      // A navigation starts the page's clock again: its tasks count from 0.
      const onPage =
        step === PATIENT_LIST_STEPS[0] ? 0 : await page.evaluate(() => performance.now());
      net.reset();
      const start = Date.now();
      await step.act(page, seed);
      const readyAt = await settle(page, net, step.shown, start);
      const f = { readyMs: readyAt - start, requests: net.requests, wireMB: net.bytes / 1e6 };
      await page.waitForTimeout(AFTER_READY_MS);
      Object.assign(f, await delaysSince(page, onPage));
      const miss =
        (!step.noWireTarget &&
          (f.readyMs > PATIENT_LIST_TARGET.readyMs || f.wireMB > PATIENT_LIST_TARGET.wireMB)) ||
        f.longestTaskMs > PATIENT_LIST_TARGET.taskMs ||
        (f.keyToPaintMs ?? 0) > PATIENT_LIST_TARGET.keyMs;
      missed ||= miss;
      console.log(
        `${step.name.padEnd(38)}${`${f.readyMs} ms`.padStart(9)}${String(f.requests).padStart(10)}${`${f.wireMB.toFixed(2)} MB`.padStart(10)}${`${f.longestTaskMs} ms`.padStart(10)}${(f.keyToPaintMs === null ? '-' : `${f.keyToPaintMs} ms`).padStart(11)}${miss ? '  MISSED' : ''}`,
      );
      await page.waitForTimeout(QUIET_MS);
    }
  } catch (failure) {
    console.log(`patients list: ${failure.message.split('\n')[0]}`);
    missed = true;
  } finally {
    await net.detach().catch(() => {});
    await context.close();
  }
  return missed;
}

// What the patients list costs the server, called straight from here on the loopback (so each
// figure is the server's time and a little of the wire's): a page of 50 at the list's top, its
// middle and its end, each the median and the most of PAGE_TRIES calls, asked as the client
// asks them; and the export's walk, every patient a page of 500 at a time. Targets: a page
// ≤ 10 ms, the whole walk ≤ 5 s.
const PATIENT_COST_TARGET = { pageMs: 10, exportMs: 5000 };
const PAGE_TRIES = 15;

async function measurePatientListCosts(server, seed) {
  const signedIn = await benchApi(server)('POST', '/auth/v1/token?grant_type=password', {
    body: { email: seed.owner.email, password: PASSWORD },
  });
  // As the client asks: after the last row held, numbered on from its place (`counted`: the
  // place left out, as older callers ask, so the server counts the patients before the page).
  const page = async (limit, after, counted = false) => {
    const t0 = performance.now();
    const rows = await benchApi(server)('POST', '/rest/v1/rpc/patient_list_page', {
      token: signedIn.access_token,
      body: {
        p_limit: limit,
        ...(after ? { p_after_created_at: after.created_at, p_after_id: after.id } : {}),
        ...(after && !counted ? { p_after_place: after.place } : {}),
      },
    });
    return { rows, ms: performance.now() - t0 };
  };
  // The export's walk, keeping where the middle and the last pages of 50 start.
  const t0 = performance.now();
  let last = null;
  let patients = 0;
  const starts = [];
  for (;;) {
    const { rows } = await page(500, last);
    if (rows.length > 0) starts.push(last);
    patients += rows.length;
    if (rows.length < 500) break;
    last = rows.at(-1);
  }
  const exportMs = performance.now() - t0;
  let missed = exportMs > PATIENT_COST_TARGET.exportMs;
  console.log(
    `the patients list's costs (targets: a page of 50 ≤ ${PATIENT_COST_TARGET.pageMs} ms, the export's walk ≤ ${PATIENT_COST_TARGET.exportMs / 1000} s):`,
  );
  for (const [where, start] of [
    ['top', null],
    ['middle', starts[Math.floor(starts.length / 2)]],
    ['end', starts.at(-1)],
  ]) {
    const times = [];
    for (let i = 0; i < PAGE_TRIES; i++) times.push((await page(50, start)).ms);
    times.sort((a, b) => a - b);
    const median = times[Math.floor(times.length / 2)];
    const miss = median > PATIENT_COST_TARGET.pageMs;
    missed ||= miss;
    console.log(
      `  a page of 50 at the ${where.padEnd(6)} median ${median.toFixed(1)} ms, most ${times.at(-1).toFixed(1)} ms${miss ? '  MISSED' : ''}`,
    );
  }
  // Not a target: what a caller holding no place costs at the end.
  const counted = [];
  for (let i = 0; i < PAGE_TRIES; i++) counted.push((await page(50, starts.at(-1), true)).ms);
  counted.sort((a, b) => a - b);
  console.log(
    `  (a page of 50 at the end, its place counted: median ${counted[Math.floor(counted.length / 2)].toFixed(1)} ms)`,
  );
  console.log(
    `  the export's walk: ${patients} patients in ${starts.length} pages, ${Math.round(exportMs)} ms${exportMs > PATIENT_COST_TARGET.exportMs ? '  MISSED' : ''}`,
  );
  return missed;
}

const rssLine = (server, when) =>
  console.log(`server RSS ${when}: ${serverRssMB(server)?.toFixed(0) ?? '?'} MB`);

const server = await startServer();
const browser = await launchPerfBrowser();
try {
  const t0 = performance.now();
  const size = Object.fromEntries(
    Object.entries(LARGE_CLINIC).map(([key, n]) => [key, Math.max(1, Math.round(n * SCALE))]),
  );
  size.visitsOfOne = LARGE_CLINIC.visitsOfOne;
  // The calendar's figures need no invoices, whose payments take most of the seeding.
  if (NO_MONEY) Object.assign(size, { invoices: 1, extraLines: 1, paid: 1 });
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
    for (const screen of [...SCREENS, ...TAB_VIEWS].filter((v) => v === SCREENS[0] || picked(v))) {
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
    if (picked({ name: 'patients list' })) {
      missed = (await measurePatientListCosts(server, seed)) || missed;
      missed = (await measurePatientList(browser, seed)) || missed;
    }
    const actions = [...ACTIONS, ...dashboardAndWeekActions()].filter(picked);
    if (actions.length === 0) continue;
    console.log('the clinic going on (a walk: waiting beyond its clicks, one each 250 ms):');
    rssLine(server, 'before the actions');
    console.log(
      `${'action'.padEnd(38)}${'wait'.padStart(9)}${'requests'.padStart(14)}${'wire'.padStart(10)}${'longest'.padStart(10)}${'key>paint'.padStart(11)}${'RSS'.padStart(9)}`,
    );
    for (const action of actions) {
      let f;
      try {
        f = await measureAction(browser, seed, action);
      } catch (failure) {
        console.log(`${action.name.padEnd(38)}  ${failure.message.split('\n')[0]}`);
        missed = true;
        continue;
      }
      const target = action.walk ? 3000 : (action.targetMs ?? 1500);
      const miss =
        f.waitMs > target ||
        (!action.walk && f.wireMB > (action.wireTargetMB ?? 2)) ||
        f.longestTaskMs > (action.taskTargetMs ?? 200) ||
        (f.keyToPaintMs ?? 0) > 100;
      missed ||= miss;
      const rss = serverRssMB(server);
      console.log(
        `${action.name.padEnd(38)}${`${f.waitMs} ms`.padStart(9)}${(f.cancelled ? `${f.requests} (${f.cancelled} cut)` : String(f.requests)).padStart(14)}${`${f.wireMB.toFixed(2)} MB`.padStart(10)}${`${f.longestTaskMs} ms`.padStart(10)}${(f.keyToPaintMs === null ? '-' : `${f.keyToPaintMs} ms`).padStart(11)}${`${rss?.toFixed(0) ?? '?'} MB`.padStart(9)}${miss ? '  MISSED' : ''}${f.outcome ? `  ${f.outcome}` : ''}`,
      );
      if (f.idle) {
        console.log(
          `${'  then 31 s open there'.padEnd(38)}${'-'.padStart(9)}${String(f.idle.requests).padStart(14)}${`${f.idle.wireMB.toFixed(2)} MB`.padStart(10)}${`${f.idle.longestTaskMs} ms`.padStart(10)}`,
        );
      }
      if (ANSWERS) for (const line of f.large) console.log(`    ${line}`);
    }
    rssLine(server, 'after the actions');
    await new Promise((resolve) => setTimeout(resolve, 60_000));
    rssLine(server, 'after a minute idle');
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
