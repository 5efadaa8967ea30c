// Runs the browser test files side by side: each file starts its own server and browser, so
// they share nothing. One file per core, and two on a single core: a file spends much of its
// time waiting on the page, and every wait is for what the page says, not for a time.
import { spawn } from 'node:child_process';
import { availableParallelism } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const concurrency = Math.max(2, availableParallelism());
const files = process.argv.slice(2);
const child = spawn(
  process.execPath,
  [
    '--test',
    `--test-concurrency=${concurrency}`,
    ...(files.length ? files : [path.join(here, 'tests')]),
  ],
  { stdio: 'inherit' },
);
child.on('exit', (code, signal) => process.exit(signal ? 1 : (code ?? 1)));
