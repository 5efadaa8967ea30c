// The failed-read sweep: every screen the app routes to, and each tab it opens, is opened once
// with every read answered, to learn the reads it makes; then once per read with that read
// answered 500. Each time the screen must say the failure with Try again, draw no empty state
// or zero it did not draw with the data, and write nothing; Try again must then draw the data.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const appPaths = path.resolve(here, '../../web/foundation/shell/appPaths.ts');

/** The quoted addresses of one `export const NAME = { ... }` object in the app's route table. */
function addressesOf(source, name) {
  const start = source.indexOf(`export const ${name}`);
  if (start < 0) throw new Error(`The route table has no ${name}`);
  const body = source.slice(source.indexOf('{', start), source.indexOf('}', start));
  return [...body.matchAll(/'(\/[^']*)'/g)].map((match) => match[1]);
}

/**
 * The app's own addresses, read from its route table, so that a screen added there is swept
 * without a change here. Pages whose address is one of a section's are listed once.
 */
export function appAddresses() {
  const source = readFileSync(appPaths, 'utf8');
  const all = [
    ...addressesOf(source, 'PAGE_PATHS'),
    ...addressesOf(source, 'SETTINGS_SECTION_PATHS'),
  ];
  return [...new Set(all)];
}

/** A read the screen makes: a table or procedure of the backend, by method and path. */
function readKey(request) {
  const url = new URL(request.url());
  if (!url.pathname.startsWith('/rest/v1/')) return null;
  const method = request.method();
  if (method === 'GET' || method === 'HEAD') return `GET ${url.pathname}`;
  // Procedures are called with POST; those that read are answered like any read.
  if (method === 'POST' && url.pathname.startsWith('/rest/v1/rpc/')) return `POST ${url.pathname}`;
  return null;
}

function isWrite(request) {
  const url = new URL(request.url());
  if (!url.pathname.startsWith('/rest/v1/') && !url.pathname.startsWith('/storage/v1/'))
    return false;
  if (url.pathname.startsWith('/rest/v1/rpc/')) return false;
  return ['POST', 'PATCH', 'PUT', 'DELETE'].includes(request.method());
}

/** Texts a screen draws for nothing: an empty state, a zero count, "none". */
const EMPTY_TEXT = /^(no |nothing )|\b0 (total|items?|patients?|appts?|cases?)\b|^0$|\bnone\b/i;

/**
 * The lines of the page's main text (or, for `whole`, of all it draws, its dialogs included)
 * that read as an empty state or a zero.
 */
async function emptyLines(page, whole = false) {
  const body = () => page.locator('body').innerText();
  const text = whole ? await body() : await page.locator('main').first().innerText().catch(body);
  return new Set(
    text
      .split('\n')
      .map((line) => line.trim())
      .filter((line) => line && EMPTY_TEXT.test(line)),
  );
}

const QUIET_MS = 300;
const watchers = new WeakMap();

/** Counts the page's requests in flight, so that `settled` can tell when its reads are done. */
function watch(page) {
  const watcher = { inflight: 0, last: Date.now() };
  const moved = (change) => () => {
    watcher.inflight += change;
    watcher.last = Date.now();
  };
  page.on('request', moved(1));
  page.on('requestfinished', moved(-1));
  page.on('requestfailed', moved(-1));
  watchers.set(page, watcher);
  return page;
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** How long a part of a screen may stand as loading before the sweep judges it as it is. */
const LOADING_MS = 15000;

/**
 * What stands for a part still being read: an announced loader, a region marked busy, a
 * spinning ring or a "Loading..." line drawn without either. Any of them keeps the screen from
 * being judged.
 */
function loaders(page) {
  return page
    .getByRole('status', { name: 'Loading' })
    .or(page.locator('[aria-busy="true"], .animate-spin').filter({ visible: true }))
    .or(page.getByText(/^Loading(\.\.\.|…)?$/).filter({ visible: true }));
}

/**
 * Waits until no request of the page is in flight, none has started for a moment and no part
 * of the screen is loading: what a step (an opening, a tab, a Try again) asked for has come
 * back and been drawn. On a busy machine the page may sit between two reads without a request
 * out (code being parsed), so the network's quiet alone is not taken as done. Answers false
 * when a loader still stood after LOADING_MS.
 */
async function settled(page) {
  await page.waitForLoadState('load');
  const watcher = watchers.get(page);
  const loading = loaders(page);
  const until = Date.now() + LOADING_MS;
  for (;;) {
    while (watcher.inflight > 0 || Date.now() - watcher.last < QUIET_MS) await pause(50);
    if ((await loading.count()) === 0) return true;
    if (Date.now() > until) return false;
    await loading
      .first()
      .waitFor({ state: 'hidden', timeout: Math.max(1, until - Date.now()) })
      .catch(() => undefined);
  }
}

/** How long a state is given to offer Try again when the first look found none. */
const RETRY_LOOK_MS = 5000;

/**
 * The first of the states that offers Try again, each opened afresh and given a while to say
 * it: the second look for a probe whose first look, made as soon as the page was quiet, saw
 * no Try again anywhere. Null when none offers it.
 */
async function stateOfferingRetry(page, server, states, retry) {
  for (const state of states) {
    await page.goto(`${server.url}${state.address}`);
    await settled(page);
    if (state.tab !== null) {
      const tab = page.getByRole('tab', { name: state.tab, exact: true }).first();
      if ((await tab.count()) === 0) continue;
      await tab.click();
      await settled(page);
    }
    const offered = await retry
      .first()
      .waitFor({ timeout: RETRY_LOOK_MS })
      .then(() => true)
      .catch(() => false);
    if (offered) return state;
  }
  return null;
}

/**
 * A state of a screen: its address and the tab opened on it (null for none), with the reads
 * it makes, the writes it makes by itself and the empty lines it draws, all with every read
 * answered. `loaded` is false when a part of it was still loading when it was judged.
 */
async function learn(context, server, address, tab) {
  const page = watch(await context.newPage());
  const reads = new Set();
  const writes = [];
  page.on('request', (request) => {
    const key = readKey(request);
    if (key) reads.add(key);
    else if (isWrite(request))
      writes.push(`${request.method()} ${new URL(request.url()).pathname}`);
  });
  const loaded = await open(page, server, address, tab);
  const empty = await emptyLines(page);
  const tabs = tab === null ? await tabNames(page) : [];
  await page.close();
  return { address, tab, reads: [...reads].sort(), writes: new Set(writes), empty, tabs, loaded };
}

async function tabNames(page) {
  const names = await page.getByRole('tab').allInnerTexts();
  return [...new Set(names.map((name) => name.trim()).filter(Boolean))];
}

/** Opens the address and the tab on it; answers whether every step settled. */
async function open(page, server, address, tab) {
  await page.goto(`${server.url}${address}`);
  let loaded = await settled(page);
  if (tab !== null) {
    await page.getByRole('tab', { name: tab, exact: true }).first().click();
    loaded = (await settled(page)) && loaded;
  }
  return loaded;
}

/** What a state's learning found wrong: judged while it was still loading. */
function learningProblems(states) {
  return states
    .filter((state) => !state.loaded)
    .map(
      (state) =>
        `${describe(state)}: still loading after ${LOADING_MS / 1000} s, so its reads are not known`,
    );
}

function describe(state) {
  const tab = state.tab ? ` (${state.tab})` : '';
  return state.opener
    ? `${state.address}${tab} → ${String(state.opener)}`
    : `${state.address}${tab}`;
}

/** Answers every read that is `failing` while `failNow()` holds with 500. */
async function failWhile(page, failing, failNow) {
  await page.route('**/rest/v1/**', (route) => {
    if (failNow() && readKey(route.request()) === failing)
      return route.fulfill({
        status: 500,
        contentType: 'application/json',
        body: JSON.stringify({ message: 'Server error', code: 'XX000' }),
      });
    return route.continue();
  });
}

/**
 * Presses every Try again offered, the read now answered, until none is left; a notice that
 * will not go says the data is not drawn.
 */
async function retryUntilDrawn(page, retry, problems) {
  for (let clicks = 0; (await retry.count()) > 0; clicks++) {
    const offered = await retry.count();
    const pressed =
      clicks < 5 &&
      (await retry
        .first()
        .click({ timeout: LOADING_MS })
        .then(() => true)
        .catch(() => false));
    if (!pressed) {
      // A notice that went between the count and the press went because its data came.
      if ((await retry.count()) === 0) return;
      problems.push('Try again does not draw the data');
      return;
    }
    await settled(page);
    // The answer may still be on its way to the screen (a busy machine draws late): give the
    // notice as long to go as a loader is given.
    const until = Date.now() + LOADING_MS;
    while ((await retry.count()) >= offered && Date.now() < until) await pause(100);
  }
}

/**
 * What went wrong on the screen when `failing` is answered 500; empty when all held. The screen
 * is opened and then each of its tabs: the failure must be said (with Try again) on at least one
 * of them, where what it read is drawn, and none may draw an empty state or zero that it did
 * not draw with the data, nor write. Try again must then draw the data.
 */
async function probe(context, server, screen, failing) {
  const page = watch(await context.newPage());
  const problems = [];
  const writes = [];
  let failNow = true;
  await failWhile(page, failing, () => failNow);
  page.on('request', (request) => {
    if (isWrite(request)) writes.push(`${request.method()} ${new URL(request.url()).pathname}`);
  });
  const retry = page.getByRole('button', { name: 'Try again' });
  try {
    let said = null;
    // The state the page stands in.
    let shown = null;
    for (const state of screen.states) {
      if (state.tab === null) await open(page, server, state.address, null);
      else {
        // A failure that stands in for the whole screen leaves no tabs to open.
        const tab = page.getByRole('tab', { name: state.tab, exact: true }).first();
        if ((await tab.count()) === 0) continue;
        await tab.click();
        await settled(page);
      }
      shown = state;
      const where = state.tab ?? 'on opening';
      if (said === null && (await retry.count()) > 0) said = state;
      for (const line of await emptyLines(page))
        if (!state.empty.has(line)) problems.push(`draws "${line}" (${where})`);
    }
    if (said === null) {
      said = await stateOfferingRetry(page, server, screen.states, retry);
      shown = said;
    }
    const known = new Set(screen.states.flatMap((state) => [...state.writes]));
    for (const write of writes) if (!known.has(write)) problems.push(`writes ${write}`);
    if (said === null) problems.push('no Try again is offered');
    else {
      // Back where the failure was said (opened again unless the page still stands there),
      // then read again with the read answered.
      if (shown !== said) await open(page, server, said.address, said.tab);
      failNow = false;
      await retryUntilDrawn(page, retry, problems);
      for (const line of await emptyLines(page))
        if (!said.empty.has(line)) problems.push(`after Try again draws "${line}"`);
    }
  } catch (error) {
    problems.push(`did not open: ${error.message.split('\n')[0]}`);
  } finally {
    await page.close();
  }
  return problems.map((problem) => `${screen.address} with ${failing} failing: ${problem}`);
}

/** Runs `work` over `items`, `parallel` at a time. */
async function inParallel(items, parallel, work) {
  const results = [];
  let next = 0;
  await Promise.all(
    Array.from({ length: parallel }, async () => {
      while (next < items.length) {
        const index = next++;
        results[index] = await work(items[index]);
      }
    }),
  );
  return results;
}

/**
 * Runs `probe` over the probes, `parallel` at a time; answers all their problems, and
 * `onProblem` hears each probe's as they are found.
 */
async function runProbes(probes, parallel, onProblem, probe) {
  const found = await inParallel(probes, parallel, async (item) => {
    const problems = await probe(item);
    onProblem?.(problems);
    return problems;
  });
  return found.flat();
}

/**
 * Sweeps the addresses in the context (signed in), `parallel` pages at a time; each address's
 * tabs are found on it and swept too. Answers every problem found, one line each; `onProblem`
 * hears each probe's problems as they are found.
 */
export async function sweepFailedReads(
  context,
  server,
  addresses,
  { parallel = 4, onProblem } = {},
) {
  const screens = await inParallel(addresses, parallel, (address) =>
    learn(context, server, address, null),
  );
  const tabbed = await inParallel(
    screens.flatMap((screen) => screen.tabs.map((tab) => [screen.address, tab])),
    parallel,
    ([address, tab]) => learn(context, server, address, tab),
  );
  const states = [...screens, ...tabbed];
  const unlearned = learningProblems(states);
  onProblem?.(unlearned);
  // Each address with its tabs, and the reads any of them makes.
  const byAddress = screens.map((screen) => {
    const own = states.filter((state) => state.address === screen.address);
    return {
      address: screen.address,
      states: own,
      reads: [...new Set(own.flatMap((state) => state.reads))].sort(),
    };
  });
  // A read every screen makes belongs to the shell: failing it on one screen shows its care.
  const everywhere = new Set(
    byAddress[0].reads.filter((read) => byAddress.every((screen) => screen.reads.includes(read))),
  );
  const probes = byAddress.flatMap((screen, index) =>
    screen.reads
      .filter((read) => index === 0 || !everywhere.has(read))
      .map((read) => [screen, read]),
  );
  const found = await runProbes(probes, parallel, onProblem, ([screen, read]) =>
    probe(context, server, screen, read),
  );
  return { states: states.length, probes: probes.length, problems: [...unlearned, ...found] };
}

/**
 * The control that opens a part of a screen: a button (or `role`) of that accessible name, a
 * string matched whole or a pattern.
 */
function openerOf(page, part) {
  const exact = typeof part.opener === 'string';
  return page.getByRole(part.role ?? 'button', { name: part.opener, exact }).first();
}

/** The part opened last: the top dialog. */
function topPart(page) {
  return page.getByRole('dialog').last();
}

/** The tabs inside the opened part, where some of what it read may be drawn. */
async function partTabNames(page) {
  if ((await topPart(page).count()) === 0) return [];
  const names = await topPart(page).getByRole('tab').allInnerTexts();
  return [...new Set(names.map((name) => name.trim()).filter(Boolean))];
}

/**
 * Opens the part's tabs in turn until one offers Try again; answers the empty lines that tab
 * drew with the data, or null when none offered it. Each tab opened must draw no empty line
 * it did not draw with the data.
 */
async function partTabOfferingRetry(page, part, retry, problems) {
  for (const name of part.tabs) {
    const tab = topPart(page).getByRole('tab', { name, exact: true }).first();
    if (!part.tabEmpty.has(name) || (await tab.count()) === 0) continue;
    await tab.click();
    await settled(page);
    for (const line of await emptyLines(page, true))
      if (!part.tabEmpty.get(name).has(line)) problems.push(`draws "${line}" (${name})`);
    if ((await retry.count()) > 0) return part.tabEmpty.get(name);
  }
  return null;
}

/** Opens the part on its screen; answers whether the screen and the part settled. */
async function openPart(page, server, part, beforeOpening = () => undefined) {
  const loaded = await open(page, server, part.address, part.tab ?? null);
  beforeOpening();
  await openerOf(page, part).click({ timeout: 10000 });
  return (await settled(page)) && loaded;
}

/**
 * A part opened on a screen, learned with every read answered: the reads made from the moment
 * it is opened, the empty lines the page then draws, and any write the opening made.
 */
async function learnPart(context, server, part) {
  const page = watch(await context.newPage());
  const reads = new Set();
  const writes = [];
  let opened = false;
  page.on('request', (request) => {
    if (!opened) return;
    const key = readKey(request);
    if (key) reads.add(key);
    else if (isWrite(request))
      writes.push(`${request.method()} ${new URL(request.url()).pathname}`);
  });
  let loaded = false;
  let failure = null;
  try {
    loaded = await openPart(page, server, part, () => (opened = true));
    // A control that goes to another address opens a screen, which is swept as one.
    if (new URL(page.url()).pathname !== part.address) failure = `it goes to ${page.url()}`;
  } catch (error) {
    failure = error.message.split('\n')[0];
  }
  const empty = await emptyLines(page, true);
  const tabs = failure === null ? await partTabNames(page) : [];
  // What each of its tabs draws with the data, and reads on opening.
  const tabEmpty = new Map();
  for (const name of tabs) {
    const tab = topPart(page).getByRole('tab', { name, exact: true }).first();
    if ((await tab.count()) === 0) continue;
    await tab.click();
    loaded = (await settled(page)) && loaded;
    tabEmpty.set(name, await emptyLines(page, true));
  }
  await page.close();
  return {
    ...part,
    tab: part.tab ?? null,
    tabs,
    tabEmpty,
    reads: [...reads].sort(),
    writes,
    empty,
    loaded: loaded || failure !== null,
    failure,
  };
}

/**
 * What went wrong in the opened part when `failing` is answered 500 from the moment it is
 * opened (the screen under it read everything): the part must say the failure with Try again,
 * draw no empty state or zero it did not draw with the data, and write nothing; Try again must
 * then draw the data. For a read of `screenReads` the part draws what the screen read, so the
 * read fails from the screen's opening and Try again must be offered inside the part.
 */
async function probePart(context, server, part, failing, { screenRead = false } = {}) {
  const page = watch(await context.newPage());
  const problems = [];
  const writes = [];
  let failNow = screenRead;
  let opened = false;
  await failWhile(page, failing, () => failNow);
  page.on('request', (request) => {
    if (opened && isWrite(request))
      writes.push(`${request.method()} ${new URL(request.url()).pathname}`);
  });
  const retry = (screenRead ? topPart(page) : page).getByRole('button', { name: 'Try again' });
  try {
    await openPart(page, server, part, () => {
      opened = true;
      failNow = true;
    });
    // What the place where the failure is said drew with the data.
    let empty = await retry
      .first()
      .waitFor({ timeout: RETRY_LOOK_MS })
      .then(() => part.empty)
      .catch(() => null);
    for (const line of await emptyLines(page, true))
      if (!part.empty.has(line)) problems.push(`draws "${line}"`);
    if (empty === null) empty = await partTabOfferingRetry(page, part, retry, problems);
    for (const write of writes) problems.push(`writes ${write}`);
    if (empty === null) problems.push('no Try again is offered');
    else {
      failNow = false;
      // The part stands over the screen: where both say the failure, the part's is pressed.
      const inPart = topPart(page).getByRole('button', { name: 'Try again' });
      await retryUntilDrawn(page, (await inPart.count()) > 0 ? inPart : retry, problems);
      for (const line of await emptyLines(page, true))
        if (!empty.has(line)) problems.push(`after Try again draws "${line}"`);
    }
  } catch (error) {
    problems.push(`did not open: ${error.message.split('\n').slice(0, 12).join(' | ')}`);
  } finally {
    await page.close();
  }
  return problems.map((problem) => `${describe(part)} with ${failing} failing: ${problem}`);
}

/**
 * Sweeps the parts that open from a screen and read on opening (sheets, dialogs, panels),
 * `parallel` pages at a time. Each part is `{ address, tab?, opener, role?, screenReads? }`:
 * the screen's address, the tab to open on it, and the accessible name of the control that
 * opens the part. An opener that writes is refused: the sweep never presses a button that
 * changes the clinic. Answers every problem found, one line each.
 */
export async function sweepOpenedParts(context, server, parts, { parallel = 4, onProblem } = {}) {
  const learned = await inParallel(parts, parallel, (part) => learnPart(context, server, part));
  const refused = [
    ...learningProblems(learned),
    ...learned
      .filter((part) => part.failure)
      .map((part) => `${describe(part)}: does not open: ${part.failure}`),
    ...learned
      .filter((part) => part.writes.length > 0)
      .map((part) => `${describe(part)}: opening writes ${part.writes.join(', ')}; not swept`),
  ];
  onProblem?.(refused);
  const sweepable = learned.filter((part) => !part.failure && part.writes.length === 0);
  const probes = sweepable.flatMap((part) => [
    ...part.reads.map((read) => [part, read, false]),
    ...(part.screenReads ?? []).map((read) => [part, read, true]),
  ]);
  const found = await runProbes(probes, parallel, onProblem, ([part, read, screenRead]) =>
    probePart(context, server, part, read, { screenRead }),
  );
  return { parts: learned.length, probes: probes.length, problems: [...refused, ...found] };
}
