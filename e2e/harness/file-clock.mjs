// Loaded into every test file's process by e2e/run.mjs: when the process ends, it notes the
// file and how long the process ran (loading, hooks and tests), so the run can name its
// slowest files.
import { appendFileSync } from 'node:fs';

export const FILE_TIMES_VARIABLE = 'VELTRANO_E2E_FILE_TIMES';

const log = process.env[FILE_TIMES_VARIABLE];
// The runner itself loads this too; only the processes it starts for the files note a time.
if (log && process.env.NODE_TEST_CONTEXT) {
  process.on('exit', () => {
    const line = { file: process.argv[1], seconds: performance.now() / 1000 };
    appendFileSync(log, `${JSON.stringify(line)}\n`);
  });
}
