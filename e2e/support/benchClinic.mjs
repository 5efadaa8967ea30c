// The clinic the load and calendar benchmarks share: an owner, six doctors, patients and
// appointments spread over a year around today, written through the real server's API; and a
// straight write into the server's database for seeds too large for the API.
import { execFile } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import path from 'node:path';
import { promisify } from 'node:util';

import { ANON_KEY } from '../harness/server.mjs';

export const BENCH_PASSWORD = 'correct-horse-42';

/** A caller of the server's API that throws on any refused request. */
export function benchApi(server) {
  return async function api(method, route, { token, body } = {}) {
    const headers = { apikey: ANON_KEY, 'Content-Type': 'application/json' };
    if (token) headers.Authorization = `Bearer ${token}`;
    if (method === 'POST') headers.Prefer = 'return=representation';
    const res = await fetch(server.url + route, { method, headers, body: JSON.stringify(body) });
    const text = await res.text();
    if (!res.ok)
      throw new Error(`${method} ${route} answered ${res.status}: ${text.slice(0, 300)}`);
    return text ? JSON.parse(text) : null;
  };
}

const run = promisify(execFile);

/**
 * Runs `sql` straight on the server's database, for seeds that would take longer through the
 * API than the benchmark itself; waits up to 5 s while the server holds a write.
 */
export async function writeDatabase(server, sql) {
  await run('sqlite3', [
    path.join(server.dataDir, 'veltrano.db'),
    `PRAGMA busy_timeout = 5000;
     ${sql}`,
  ]);
}

const pad = (n) => String(n).padStart(2, '0');
const dateKey = (d) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;

/**
 * Seeds the clinic; answers the owner's e-mail and how long the appointments took to write.
 * Appointments fill 22 half-hour starts a day over 365 days from 180 days ago.
 */
export async function seedBenchClinic(api, { patients: patientCount, appointments }) {
  const email = `bench-${randomUUID().slice(0, 8)}@clinic.test`;
  const { user, session } = await api('POST', '/auth/v1/signup', {
    body: { email, password: BENCH_PASSWORD, data: { first_name: 'Bench' } },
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
  for (let start = 0; start < patientCount; start += 500) {
    const batch = Array.from({ length: 500 }, (_, i) => ({
      clinic_id: clinicId,
      name: `Patient ${start + i}`,
      phone: String(9000000000 + start + i),
    }));
    patients.push(...(await api('POST', '/rest/v1/patients', { token, body: batch })));
  }
  const first = new Date();
  first.setDate(first.getDate() - 180);
  const appointmentsStart = performance.now();
  for (let start = 0; start < appointments; start += 1000) {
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
  return { email, appointmentsMs: performance.now() - appointmentsStart };
}
