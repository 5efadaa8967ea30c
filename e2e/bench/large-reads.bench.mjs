// The server's side of five busy years: each report kind over five years, each dashboard sheet
// on All time, and the server's memory (RSS from /proc) before a burst of large reads, after
// it, and after a minute of idleness. Seeds the large clinic into --data DIR once (a few
// minutes), and reuses it on later runs.
//
// Run (after building veltrano-server):
//   node e2e/bench/large-reads.bench.mjs --data /tmp/five-years [--scale 0.02] [--idle 60]
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { loadavg } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { ANON_KEY, freePort } from '../harness/server.mjs';
import { LARGE_CLINIC, seedLargeClinic } from '../support/largeClinic.mjs';
import { PASSWORD } from '../tests/fixtures.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const args = process.argv.slice(2);
const option = (name, fallback) => (args.includes(name) ? args[args.indexOf(name) + 1] : fallback);
const DATA = path.resolve(option('--data', '/tmp/veltrano-five-years'));
const SCALE = Number(option('--scale', 1));
const IDLE_S = Number(option('--idle', 60));
const BIN = process.env.VELTRANO_BIN ?? path.join(repo, 'build/bin/veltrano-server');

async function startOn(dataDir) {
  const port = await freePort();
  const url = `http://127.0.0.1:${port}`;
  const child = spawn(BIN, ['--port', String(port), '--data', dataDir, '--web', 'web/dist'], {
    cwd: repo,
    env: { ...process.env, VELTRANO_SITE_URL: url },
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  for (let i = 0; i < 150; i++) {
    try {
      if ((await fetch(url)).ok) break;
    } catch {
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  return {
    url,
    dataDir,
    pid: child.pid,
    stop: () =>
      new Promise((resolve) => {
        child.once('exit', resolve);
        child.kill('SIGTERM');
      }),
  };
}

/** The server's resident memory in MB: all of it, and the allocator's (anonymous) part. */
async function rss(pid) {
  const status = await readFile(`/proc/${pid}/status`, 'utf8');
  const mb = (field) =>
    Math.round(Number(new RegExp(`${field}:\\s+(\\d+)`).exec(status)[1]) / 1024);
  return { all: mb('VmRSS'), anon: mb('RssAnon') };
}
const shown = (m) => `${m.all} MB (${m.anon} MB anonymous)`;

/** A request as the browser makes it (compressed answers); its time and wire bytes. */
async function timed(server, token, method, route, body) {
  const t0 = performance.now();
  const res = await fetch(server.url + route, {
    method,
    headers: {
      apikey: ANON_KEY,
      Authorization: `Bearer ${token}`,
      'Content-Type': 'application/json',
      'Accept-Encoding': 'br, gzip',
    },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const buffer = await res.arrayBuffer();
  const ms = Math.round(performance.now() - t0);
  const wire = Number(res.headers.get('content-length') ?? buffer.byteLength);
  return { status: res.status, ms, wire, body: buffer };
}

await mkdir(DATA, { recursive: true });
const seedFile = path.join(DATA, 'seed.json');
let server = await startOn(DATA);
try {
  if (!existsSync(seedFile)) {
    const size = Object.fromEntries(
      Object.entries(LARGE_CLINIC).map(([key, n]) => [key, Math.max(1, Math.round(n * SCALE))]),
    );
    size.visitsOfOne = LARGE_CLINIC.visitsOfOne;
    const t0 = performance.now();
    const seeded = await seedLargeClinic(server, size);
    console.log(`seeded in ${Math.round((performance.now() - t0) / 1000)} s`);
    await writeFile(
      seedFile,
      JSON.stringify({ email: seeded.owner.email, clinicId: seeded.owner.clinicId }),
    );
    // Measured from a fresh start, as after a restart.
    await server.stop();
    server = await startOn(DATA);
  }
  const seed = JSON.parse(await readFile(seedFile, 'utf8'));
  const signIn = await fetch(`${server.url}/auth/v1/token?grant_type=password`, {
    method: 'POST',
    headers: { apikey: ANON_KEY, 'Content-Type': 'application/json' },
    body: JSON.stringify({ email: seed.email, password: PASSWORD }),
  });
  const { access_token: token } = await signIn.json();
  console.log(
    `load average ${loadavg()
      .map((n) => n.toFixed(1))
      .join(' ')}`,
  );

  const rows = [];
  const row = (name, f) => {
    rows.push(name);
    console.log(
      `${name.padEnd(40)}${`${f.ms} ms`.padStart(10)}${`${(f.wire / 1e3).toFixed(1)} kB`.padStart(12)}  ${f.status}`,
    );
  };
  console.log(`RSS at start: ${shown(await rss(server.pid))}`);

  const today = new Date();
  const pad = (n) => String(n).padStart(2, '0');
  const day = (d) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
  const to = day(today);
  const from = day(new Date(today.getFullYear() - 5, today.getMonth(), today.getDate()));
  for (const kind of [
    'monthly_revenue',
    'outstanding_invoices',
    'payment_methods',
    'expense_summary',
    'chair_utilization',
    'patient_flow',
    'staff_performance',
    'no_show_analysis',
    'treatment_completion',
    'procedure_breakdown',
    'lab_orders',
    'prescription_summary',
  ]) {
    row(
      `report ${kind} (5 years)`,
      await timed(server, token, 'POST', '/functions/v1/generate-report', {
        report_type: kind,
        from,
        to,
        clinic_id: seed.clinicId,
      }),
    );
  }

  // The sheets on All time, as the dashboard asks: figures and the first page.
  const months = Array.from(
    { length: 13 },
    (_, i) => new Date(today.getFullYear(), today.getMonth() - 11 + i, 1),
  );
  for (const kind of ['patients', 'appointments', 'revenue', 'outstanding']) {
    const bounds =
      kind === 'outstanding'
        ? [
            null,
            ...[90, 60, 30].map((d) =>
              new Date(today.getTime() - d * 86_400_000 + 1).toISOString(),
            ),
            null,
          ]
        : months.map((m) => (kind === 'appointments' ? day(m) : m.toISOString()));
    row(
      `sheet ${kind} (All time)`,
      await timed(server, token, 'POST', '/rest/v1/rpc/dashboard_sheet', {
        p_kind: kind,
        p_from: null,
        p_until: null,
        p_bounds: bounds,
        p_recent_from: new Date(today.getTime() - 30 * 86_400_000).toISOString(),
        p_attended_until: day(new Date(today.getFullYear(), today.getMonth(), today.getDate() + 1)),
        p_offset: 0,
        p_limit: 50,
        p_figures: true,
      }),
    );
  }

  // Large reads: every appointment with its patient, as the calendar's old walks read them,
  // four at a time, and every patient and every invoice.
  const rssBefore = await rss(server.pid);
  let peak = rssBefore;
  const sampler = setInterval(async () => {
    const now = await rss(server.pid);
    if (now.all > peak.all) peak = now;
  }, 500);
  const big = [
    '/rest/v1/appointments?select=*,patients(name,phone)&clinic_id=eq.' + seed.clinicId,
    '/rest/v1/patients?select=*&clinic_id=eq.' + seed.clinicId,
    '/rest/v1/invoices?select=*,patients(name,phone)&clinic_id=eq.' + seed.clinicId,
  ];
  const t0 = performance.now();
  let wire = 0;
  for (let round = 0; round < 4; round++) {
    const answers = await Promise.all(
      big.flatMap((route) => [route, route]).map((route) => timed(server, token, 'GET', route)),
    );
    for (const a of answers) wire += a.wire;
  }
  clearInterval(sampler);
  const rssAfter = await rss(server.pid);
  console.log(
    `large reads: 24 in ${Math.round(performance.now() - t0)} ms, ${(wire / 1e6).toFixed(1)} MB on the wire`,
  );
  const idle = [];
  for (let s = 10; s <= IDLE_S; s += 10) {
    await new Promise((r) => setTimeout(r, 10_000));
    idle.push(`${s} s: ${shown(await rss(server.pid))}`);
  }
  console.log(
    `RSS before the large reads ${shown(rssBefore)}, at most ${shown(peak)} during them, right after ${shown(rssAfter)}`,
  );
  console.log(`idle: ${idle.join(', ')}`);
  console.log(
    `load average ${loadavg()
      .map((n) => n.toFixed(1))
      .join(' ')}`,
  );
} finally {
  await server.stop();
}
