// Helpers of the load benchmark and the accessibility checks: a Chromium without service
// workers, page-load figures read from the browser's own performance entries, a slow mobile
// profile set through the DevTools protocol, and axe-core run inside the page.
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { chromium } from 'playwright-core';

const require = createRequire(import.meta.url);

/** A headless Chromium whose contexts keep no service worker, so every load hits the server. */
export async function launchPerfBrowser() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--disable-quic'],
  });
}

/** About 1.6 Mbit/s down, 750 kbit/s up, 150 ms round trip and a CPU four times slower. */
export const SLOW_MOBILE = { downKbit: 1600, upKbit: 750, latencyMs: 150, cpuSlowdown: 4 };

// Collects paints and long tasks from the first moment of the page.
const OBSERVE = `
  window.__perf = { fcp: null, lcp: null, tasks: [] };
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) if (e.name === 'first-contentful-paint') window.__perf.fcp = e.startTime;
  }).observe({ type: 'paint', buffered: true });
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.__perf.lcp = e.startTime;
  }).observe({ type: 'largest-contentful-paint', buffered: true });
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.__perf.tasks.push(Math.round(e.duration));
  }).observe({ type: 'longtask', buffered: true });
`;

/** Has the page behind `cdp` reached over `profile`'s network, on its slowed processor. */
export async function emulateNetwork(cdp, profile) {
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false,
    latency: profile.latencyMs,
    downloadThroughput: (profile.downKbit * 1000) / 8,
    uploadThroughput: (profile.upKbit * 1000) / 8,
  });
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: profile.cpuSlowdown });
}

/**
 * Loads `url` in a fresh page of `context` with an empty HTTP cache and answers the paints,
 * the longest task and the bytes of script and style that came over the wire.
 * `ready(page)` waits for what the page must show before the figures are read.
 */
export async function measureLoad(context, url, { profile = null, ready, settleMs = 1500 } = {}) {
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.clearBrowserCache');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  if (profile) await emulateNetwork(cdp, profile);
  const notes = [];
  page.on('console', (m) => m.type() === 'error' && notes.push(m.text()));
  page.on('requestfailed', (r) => notes.push(`failed ${r.url()} ${r.failure()?.errorText}`));
  page.on('response', (r) => r.status() >= 400 && notes.push(`${r.status()} ${r.url()}`));
  await page.addInitScript(OBSERVE);
  await page.goto(url, { waitUntil: 'load', timeout: 120000 });
  if (ready) {
    try {
      await ready(page);
    } catch (failure) {
      const shot = `/tmp/webperf-not-ready-${Date.now()}.png`;
      await page.screenshot({ path: shot });
      throw new Error(
        `${url} did not get ready (screenshot ${shot}): ${failure.message}\n${notes.join('\n')}`,
      );
    }
  }
  // The largest paint is final only once the page stops drawing new content.
  await page.waitForTimeout(settleMs);
  const figures = await page.evaluate(() => {
    const sum = (test) =>
      performance
        .getEntriesByType('resource')
        .filter(test)
        .reduce((total, e) => total + e.transferSize, 0);
    return {
      fcpMs: Math.round(window.__perf.fcp ?? -1),
      lcpMs: Math.round(window.__perf.lcp ?? -1),
      longestTaskMs: Math.max(0, ...window.__perf.tasks),
      longTasks: window.__perf.tasks.length,
      scriptKB: Math.round(sum((e) => /\.m?js(\?|$)/.test(e.name)) / 102.4) / 10,
      styleKB: Math.round(sum((e) => /\.css(\?|$)/.test(e.name)) / 102.4) / 10,
    };
  });
  await cdp.detach();
  await page.close();
  return figures;
}

/** The median of each figure over several runs. */
export function medianOf(runs) {
  const out = {};
  for (const key of Object.keys(runs[0])) {
    const sorted = runs.map((r) => r[key]).sort((a, b) => a - b);
    out[key] = sorted[Math.floor(sorted.length / 2)];
  }
  return out;
}

const AXE_TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'];
// Best-practice rules that the pages are held to as well: one main landmark, no content
// outside landmarks, landmarks told apart by their names.
const AXE_EXTRA_RULES = ['region', 'landmark-one-main', 'landmark-unique'];
let axeSource = null;

/** axe-core's violations on the page as it stands: [{id, impact, nodes: [{target, summary}]}]. */
export async function axeViolations(page) {
  axeSource ??= await readFile(require.resolve('axe-core/axe.min.js'), 'utf8');
  if (!(await page.evaluate(() => 'axe' in window))) {
    // Run as the test's own code: the page's content policy admits no inline script tag.
    await page.evaluate(axeSource);
  }
  return page.evaluate(
    async ({ tags, extra }) => {
      const rules = Object.fromEntries(extra.map((id) => [id, { enabled: true }]));
      const result = await window.axe.run(document, {
        runOnly: { type: 'tag', values: tags },
        rules,
        resultTypes: ['violations'],
      });
      return result.violations.map((v) => ({
        id: v.id,
        impact: v.impact,
        nodes: v.nodes.map((n) => ({
          target: n.target.join(' '),
          html: n.html.slice(0, 160),
          summary: n.failureSummary,
        })),
      }));
    },
    { tags: AXE_TAGS, extra: AXE_EXTRA_RULES },
  );
}

/** One line per failing element, for an assertion message a person can act on. */
export function describeViolations(violations) {
  return violations
    .flatMap((v) =>
      v.nodes.map(
        (n) => `${v.id} (${v.impact}) ${n.target} ${n.html}: ${n.summary.split('\n')[1] ?? ''}`,
      ),
    )
    .join('\n');
}
