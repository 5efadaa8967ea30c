// Calendar benchmark: a clinic with 10,000 appointments, Chromium on the week view.
// Measures the full reload (both reads and the re-render) from the refresh button, and
// the longest main-thread task while the 15-second reload runs on its own.
//
// Run (after `npx vite build` and building veltrano-server):
//   VELTRANO_BIN=build-sched/bin/veltrano-server node e2e/bench/scheduling-calendar.bench.mjs
import { randomUUID } from 'node:crypto';

import { launchBrowser } from '../harness/browser.mjs';
import { ANON_KEY, startServer } from '../harness/server.mjs';

const APPOINTMENTS = 10_000;
const PATIENTS = 2_000;
const RELOADS = 7;
const PASSWORD = 'correct-horse-42';

const server = await startServer();
const browser = await launchBrowser();

async function api(method, route, { token, body } = {}) {
  const headers = { apikey: ANON_KEY, 'Content-Type': 'application/json' };
  if (token) headers.Authorization = `Bearer ${token}`;
  if (method === 'POST') headers.Prefer = 'return=representation';
  const res = await fetch(server.url + route, { method, headers, body: JSON.stringify(body) });
  const text = await res.text();
  if (!res.ok) throw new Error(`${method} ${route} answered ${res.status}: ${text.slice(0, 300)}`);
  return text ? JSON.parse(text) : null;
}

const pad = (n) => String(n).padStart(2, '0');
const dateKey = (d) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;

try {
  const email = `bench-${randomUUID().slice(0, 8)}@clinic.test`;
  const { user, session } = await api('POST', '/auth/v1/signup', {
    body: { email, password: PASSWORD, data: { first_name: 'Bench' } },
  });
  const token = session.access_token;
  const clinicId = randomUUID();
  await api('POST', '/rest/v1/clinics', { token, body: { id: clinicId, name: 'Bench Dental' } });
  await api('POST', '/rest/v1/clinic_members', {
    token,
    body: { clinic_id: clinicId, user_id: user.id, role: 'admin' },
  });
  await api('POST', '/rest/v1/staff', {
    token,
    body: { clinic_id: clinicId, user_id: user.id, name: 'Bench', role: 'admin', email },
  });
  await api('POST', '/rest/v1/clinic_settings', {
    token,
    body: { clinic_id: clinicId, clinic_name: 'Bench Dental' },
  });
  const doctors = await api('POST', '/rest/v1/doctors', {
    token,
    body: Array.from({ length: 6 }, (_, i) => ({ clinic_id: clinicId, name: `Doctor ${i}` })),
  });
  const patients = [];
  for (let start = 0; start < PATIENTS; start += 500) {
    const batch = Array.from({ length: 500 }, (_, i) => ({
      clinic_id: clinicId,
      name: `Patient ${start + i}`,
      phone: String(9000000000 + start + i),
    }));
    patients.push(...(await api('POST', '/rest/v1/patients', { token, body: batch })));
  }
  // Spread over a year around today, 22 half-hour starts a day.
  const first = new Date();
  first.setDate(first.getDate() - 180);
  const seedStart = performance.now();
  for (let start = 0; start < APPOINTMENTS; start += 1000) {
    const batch = Array.from({ length: 1000 }, (_, k) => {
      const i = start + k;
      const day = new Date(first.getFullYear(), first.getMonth(), first.getDate() + (i % 365));
      const slot = Math.floor(i / 365) % 22;
      return {
        clinic_id: clinicId,
        patient_id: patients[i % patients.length].id,
        doctor_id: doctors[i % doctors.length].id,
        date: dateKey(day),
        time: `${pad(9 + Math.floor(slot / 2))}:${slot % 2 ? '30' : '00'}`,
        duration_minutes: 30,
        status: i % 5 === 0 ? 'confirmed' : 'pending',
        source: 'walk-in',
      };
    });
    await api('POST', '/rest/v1/appointments', { token, body: batch });
  }
  const seedMs = performance.now() - seedStart;

  const page = await browser.newPage();
  page.setDefaultTimeout(60000);
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto(`${server.url}/login`);
  await page.getByLabel('Email').fill(email);
  await page.getByLabel('Password').fill(PASSWORD);
  await page.getByRole('button', { name: 'Login' }).click();
  await page.waitForURL(`${server.url}/home`);
  await page.goto(`${server.url}/appointment`);
  await page.getByRole('button', { name: 'Week', exact: true }).click();
  const refresh = page.getByRole('button', { name: 'Refresh' });
  await page.waitForFunction(
    () => !document.querySelector('button[aria-label="Refresh"]')?.disabled,
  );
  await page.getByTestId('appointment-block').first().waitFor();

  await page.evaluate(() => {
    window.__longTasks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.__longTasks.push(entry.duration);
    }).observe({ type: 'longtask' });
  });

  const reloads = [];
  for (let i = 0; i < RELOADS; i++) {
    const started = await page.evaluate(() => performance.now());
    await refresh.click();
    await page.waitForFunction(
      () => !document.querySelector('button[aria-label="Refresh"]')?.disabled,
      null,
      { polling: 'raf' },
    );
    reloads.push((await page.evaluate(() => performance.now())) - started);
  }
  const clickedTasks = await page.evaluate(() => window.__longTasks.splice(0));

  // Leave the page alone across two of its own 15-second reloads.
  await page.waitForTimeout(31000);
  const timerTasks = await page.evaluate(() => window.__longTasks.splice(0));

  const sorted = [...reloads].sort((a, b) => a - b);
  const blocks = await page.getByTestId('appointment-block').count();
  const report = {
    appointments: APPOINTMENTS,
    weekBlocksShown: blocks,
    seedMs: Math.round(seedMs),
    reloadMs: {
      median: Math.round(sorted[Math.floor(sorted.length / 2)]),
      min: Math.round(sorted[0]),
      max: Math.round(sorted[sorted.length - 1]),
    },
    longestTaskDuringClickedReloadsMs: Math.round(Math.max(0, ...clickedTasks)),
    longestTaskDuringTimerReloadsMs: Math.round(Math.max(0, ...timerTasks)),
    longTasksDuringTimerReloads: timerTasks.length,
  };
  console.log(JSON.stringify(report, null, 2));
  if (report.longestTaskDuringTimerReloadsMs > 200) {
    console.error('A task of the 15-second reload ran over 200 ms.');
    process.exitCode = 1;
  }
} finally {
  await browser.close();
  await server.stop();
}
