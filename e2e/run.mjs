// Runs the browser test files side by side. Each file starts its own server, on a fresh data
// folder, and works in browser contexts of its own; unless it needs a profile on disk or
// Chromium switches of its own, the Chromium under them is one started here for the whole
// run, so such a file does not wait for a browser to start. One file per core, and two on a
// single core: a file spends much of its time waiting on the page, and every wait is for what
// the page says, not for a time. The run ends with its slowest files.
import { spawn } from 'node:child_process';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { availableParallelism, tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

import { SHARED_BROWSER_VARIABLE, chromiumOptions } from './harness/browser.mjs';
import { FILE_TIMES_VARIABLE } from './harness/file-clock.mjs';

const SLOWEST_SHOWN = 15;
const here = path.dirname(fileURLToPath(import.meta.url));
const concurrency = Math.max(2, availableParallelism());
const files = process.argv.slice(2);

const folder = await mkdtemp(path.join(tmpdir(), 'veltrano-e2e-run-'));
const fileTimes = path.join(folder, 'file-times.jsonl');
const browser = await chromium.launchServer(await chromiumOptions(folder));
const code = await new Promise((resolve) => {
  const child = spawn(
    process.execPath,
    [
      '--import',
      path.join(here, 'harness/file-clock.mjs'),
      '--test',
      `--test-concurrency=${concurrency}`,
      ...(files.length ? files : [path.join(here, 'tests')]),
    ],
    {
      stdio: 'inherit',
      env: {
        ...process.env,
        [SHARED_BROWSER_VARIABLE]: browser.wsEndpoint(),
        [FILE_TIMES_VARIABLE]: fileTimes,
      },
    },
  );
  for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => child.kill(signal));
  child.on('exit', (exitCode, signal) => resolve(signal ? 1 : (exitCode ?? 1)));
});
await browser.close();
printSlowest(await readFile(fileTimes, 'utf8').catch(() => ''));
await rm(folder, { recursive: true, force: true });
process.exit(code);

function printSlowest(log) {
  const rows = log
    .split('\n')
    .filter(Boolean)
    .map((line) => JSON.parse(line))
    .sort((a, b) => b.seconds - a.seconds);
  if (rows.length === 0) return;
  const sum = rows.reduce((total, row) => total + row.seconds, 0);
  console.log(`\nSlowest test files (${rows.length} files, ${sum.toFixed(0)} s summed):`);
  for (const row of rows.slice(0, SLOWEST_SHOWN)) {
    console.log(`  ${row.seconds.toFixed(1).padStart(6)} s  ${path.relative(here, row.file)}`);
  }
}
