// A clinic after five busy years, written through the real server's API in batches: 60,000
// patients, 250,000 appointments over the working days of five years and the month ahead
// (four doctors), 120,000 issued invoices with 241,506 lines, 100,000 of them paid through
// the payment procedure, and 3,000 case papers. One patient has 191 visits.
import { readFileSync, readdirSync } from 'node:fs';
import { createOwner } from '../tests/fixtures.mjs';
import { benchApi } from './benchClinic.mjs';

export const LARGE_CLINIC = {
  patients: 60_000,
  appointments: 250_000,
  invoices: 120_000,
  extraLines: 1_506,
  paid: 100_000,
  casePapers: 3_000,
  visitsOfOne: 191,
};

const BATCH = 1000;
const PARALLEL = 4;
const PAYMENTS_PARALLEL = 12;
const DAY_MS = 86_400_000;
const pad = (n) => String(n).padStart(2, '0');
const dateKey = (d) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;

/** Runs `work(i)` for i below `count`, `parallel` at a time, in order of starting. */
async function inParallel(count, parallel, work) {
  let next = 0;
  await Promise.all(
    Array.from({ length: parallel }, async () => {
      while (next < count) await work(next++);
    }),
  );
}

/** Inserts `count` rows made by `make(i)` in batches; answers their ids in order. */
async function insertAll(api, token, table, count, make) {
  const ids = new Array(count);
  await inParallel(Math.ceil(count / BATCH), PARALLEL, async (b) => {
    const start = b * BATCH;
    const rows = Array.from({ length: Math.min(BATCH, count - start) }, (_, k) => make(start + k));
    const stored = await api('POST', `/rest/v1/${table}?select=id`, { token, body: rows });
    stored.forEach((row, k) => (ids[start + k] = row.id));
  });
  return ids;
}

/** The working days (Monday to Saturday) from five years ago to 30 days ahead, oldest first. */
function workingDays(now) {
  const days = [];
  const first = new Date(now.getFullYear() - 5, now.getMonth(), now.getDate());
  const last = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 30);
  for (let d = first; d <= last; d = new Date(d.getFullYear(), d.getMonth(), d.getDate() + 1)) {
    if (d.getDay() !== 0) days.push(d);
  }
  return days;
}

/**
 * Seeds the clinic; answers the owner (as `createOwner` does), the id of the patient with
 * 191 visits and the seconds each part took.
 */
export async function seedLargeClinic(server, size = LARGE_CLINIC) {
  const api = benchApi(server);
  const owner = await createOwner(server, { clinicName: 'Five Years Dental' });
  const token = owner.token;
  const clinic_id = owner.clinicId;
  const timings = {};
  const timed = async (what, work) => {
    const t0 = performance.now();
    const out = await work();
    timings[what] = Math.round((performance.now() - t0) / 100) / 10;
    return out;
  };
  const now = new Date();
  const days = workingDays(now);
  const today = days.findIndex((d) => dateKey(d) === dateKey(now));
  const past = today >= 0 ? today + 1 : days.filter((d) => d <= now).length;
  const doctors = await api('POST', '/rest/v1/doctors?select=id', {
    token,
    body: Array.from({ length: 4 }, (_, i) => ({ clinic_id, name: `Dr. Doctor ${i + 1}` })),
  });

  // Patients registered evenly over the five years, the newest today.
  const patients = await timed('patients', () =>
    insertAll(api, token, 'patients', size.patients, (i) => ({
      clinic_id,
      name: `Patient ${i}`,
      phone: String(9000000000 + i),
      age: 18 + (i % 60),
      gender: i % 2 ? 'Female' : 'Male',
      created_at: new Date(
        now.getTime() - (size.patients - 1 - i) * ((5 * 365 * DAY_MS) / size.patients),
      ).toISOString(),
    })),
  );
  const regular = patients.slice(1);
  const visited = patients[0];

  // About 158 a working day, four doctors in quarter-hour slots from 9:00.
  const perDay = Math.ceil(size.appointments / days.length);
  const visitEvery = Math.floor(size.appointments / size.visitsOfOne);
  await timed('appointments', () =>
    insertAll(api, token, 'appointments', size.appointments, (i) => {
      const dayIndex = Math.floor(i / perDay);
      const slot = i % perDay;
      const inPast = dayIndex < past - 1;
      const ofOne = i % visitEvery === 0 && i / visitEvery < size.visitsOfOne;
      return {
        clinic_id,
        patient_id: ofOne ? visited : regular[(i * 7) % regular.length],
        doctor_id: doctors[slot % 4].id,
        date: dateKey(days[dayIndex]),
        time: `${pad(9 + Math.floor(slot / 16))}:${pad((Math.floor(slot / 4) % 4) * 15)}`,
        duration_minutes: 15,
        status: inPast
          ? i % 20 === 0
            ? 'no_show'
            : i % 15 === 0
              ? 'cancelled'
              : 'completed'
          : i % 3
            ? 'pending'
            : 'confirmed',
        source: i % 4 ? 'walk-in' : 'online',
        notes: i % 5 === 0 ? 'Root canal follow-up' : null,
      };
    }),
  );

  // Invoices about 75 a working day, two lines each (three for the first few).
  const invoiceDay = (i) => Math.min(past - 1, Math.floor((i * past) / size.invoices));
  const lineCount = (i) => (i < size.extraLines ? 3 : 2);
  const lineTotal = (i) => 300 * (1 + (i % 7)) + 150 * (i % 3);
  const invoices = await timed('invoices', () =>
    insertAll(api, token, 'invoices', size.invoices, (i) => {
      const day = days[invoiceDay(i)];
      const at = new Date(day.getFullYear(), day.getMonth(), day.getDate(), 9 + (i % 9), i % 60);
      return {
        clinic_id,
        patient_id: i % 500 === 0 ? visited : regular[(i * 13) % regular.length],
        invoice_number: `INV-${String(i + 1).padStart(6, '0')}`,
        total_amount: lineTotal(i) * lineCount(i),
        status: 'pending',
        work_done: 'Scaling',
        created_at: at.toISOString(),
      };
    }),
  );
  const lines = [];
  for (let i = 0; i < size.invoices; i++) {
    for (let k = 0; k < lineCount(i); k++) lines.push(i);
  }
  await timed('invoice lines', () =>
    insertAll(api, token, 'invoice_items', lines.length, (n) => ({
      invoice_id: invoices[lines[n]],
      description: n % 2 ? 'Scaling and polishing' : 'Consultation',
      qty: 1,
      unit_price: lineTotal(lines[n]),
      item_type: 'procedure',
    })),
  );

  // Every sixth invoice is left unpaid; every twelfth paid in half; the rest in full.
  const payable = [];
  for (let i = 0; i < size.invoices && payable.length < size.paid; i++) {
    if (i % 6 !== 5) payable.push(i);
  }
  await timed('payments', () =>
    inParallel(payable.length, PAYMENTS_PARALLEL, async (n) => {
      const i = payable[n];
      const due = lineTotal(i) * lineCount(i);
      await api('POST', '/rest/v1/rpc/record_invoice_payment', {
        token,
        body: {
          p_invoice_id: invoices[i],
          p_amount: i % 12 === 1 ? due / 2 : due,
          p_payment_method: ['Cash', 'UPI', 'Card', 'Bank Transfer'][i % 4],
          p_paid_on: dateKey(days[invoiceDay(i)]),
          p_note: null,
        },
      });
    }),
  );

  await timed('case papers', () =>
    insertAll(api, token, 'case_papers', size.casePapers, (i) => ({
      clinic_id,
      patient_id: i < 20 ? visited : regular[(i * 17) % regular.length],
      visit_number: i < 20 ? i + 1 : 1,
      status: 'completed',
      doctor_name: 'Dr. Doctor 1',
      clinical_notes: 'Routine check-up',
    })),
  );
  return { owner, visitedPatientId: visited, timings };
}

/**
 * The resident memory of the veltrano-server the harness started for `server`, in MB (from
 * /proc/<pid>/status VmRSS), found by the port on its command line; null when not found.
 */
export function serverRssMB(server) {
  const port = new URL(server.url).port;
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    let args;
    try {
      args = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
    } catch {
      continue; // gone meanwhile
    }
    if (!args[0]?.endsWith('veltrano-server') || args[args.indexOf('--port') + 1] !== port)
      continue;
    const rss = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
    return rss ? Number(rss[1]) / 1024 : null;
  }
  return null;
}
