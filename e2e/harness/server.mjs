// Starts a real veltrano-server on a free port with a fresh data folder and the built client.
import { spawn } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const ANON_KEY = 'veltrano-local-anon-key';

export function freePort() {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

async function waitUntilAnswering(url, child, log) {
  const deadline = Date.now() + 15000;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) {
      throw new Error(`veltrano-server exited with ${child.exitCode}:\n${log()}`);
    }
    try {
      // A server whose site is HTTPS-only sends its own plain address on there.
      const res = await fetch(url, { redirect: 'manual' });
      if (res.ok || res.status === 301) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`veltrano-server did not answer within 15 s:\n${log()}`);
}

/**
 * `web` is the folder of client files to serve (default: VELTRANO_E2E_WEB, else web/dist).
 * @returns {Promise<{url: string, dataDir: string, stop: () => Promise<void>,
 *   restart: () => Promise<void>}>}
 */
export async function startServer({ env = {}, web: webFolder } = {}) {
  // Test files run side by side: another server may take the probed port before this one
  // binds it, so a refused listen tries a fresh port.
  for (let attempt = 1; ; attempt += 1) {
    try {
      return await startOnce(env, webFolder);
    } catch (e) {
      if (attempt >= 3 || !/cannot listen/.test(String(e.message))) throw e;
    }
  }
}

async function startOnce(env, webFolder) {
  const bin = process.env.VELTRANO_BIN ?? path.join(repo, 'build/bin/veltrano-server');
  const web = webFolder ?? process.env.VELTRANO_E2E_WEB ?? path.join(repo, 'web/dist');
  const dataDir = await mkdtemp(path.join(tmpdir(), 'veltrano-e2e-'));
  const port = await freePort();
  const url = `http://127.0.0.1:${port}`;
  let output = '';
  const keep = (chunk) => {
    output = (output + chunk).slice(-20000);
  };
  let child;
  const launch = async () => {
    child = spawn(bin, ['--port', String(port), '--data', dataDir, '--web', web], {
      env: {
        ...process.env,
        VELTRANO_SITE_URL: url,
        // Every test and bench signs up and in from this one address, far more often than a
        // clinic's front desk does.
        VELTRANO_ADDRESS_SIGN_UPS: '100000',
        VELTRANO_ADDRESS_SIGN_INS: '100000',
        VELTRANO_ADDRESS_REFRESHES: '100000',
        ...env,
      },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    child.stdout.on('data', keep);
    child.stderr.on('data', keep);
    await waitUntilAnswering(url, child, () => output);
  };
  const halt = async () => {
    if (!child || child.exitCode !== null) return;
    const exited = new Promise((r) => child.once('exit', r));
    child.kill('SIGTERM');
    const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
    await exited;
    clearTimeout(timer);
  };
  const stop = async () => {
    await halt();
    await rm(dataDir, { recursive: true, force: true });
  };
  /** Stops the server, which closes every socket, and starts it again on its port and data. */
  const restart = async () => {
    await halt();
    await launch();
  };
  try {
    await launch();
  } catch (e) {
    await stop();
    throw e;
  }
  return { url, dataDir, stop, restart, log: () => output };
}
