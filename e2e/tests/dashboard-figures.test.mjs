// The dashboard's four figures for a clinic of a few thousand rows, worked out here from what
// was seeded: every patient and appointment counted, what is owed after discounts and what
// was paid, for all time and for today.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import { api, createOwner, signIn, skipSetupOffer } from './fixtures.mjs';

const PATIENTS = 1500;
const APPOINTMENTS = 3000;
const INVOICES = 600;
const DAY_MS = 86_400_000;

let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

const pad = (n) => String(n).padStart(2, '0');
const localDay = (d) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
const rupees = new Intl.NumberFormat('en-IN', {
  style: 'currency',
  currency: 'INR',
  minimumFractionDigits: 0,
  maximumFractionDigits: 0,
});

async function insert(owner, table, rows) {
  const stored = [];
  for (let at = 0; at < rows.length; at += 500) {
    stored.push(
      ...(await api(server, 'POST', `/rest/v1/${table}?select=id`, {
        token: owner.token,
        prefer: 'return=representation',
        body: rows.slice(at, at + 500),
      })),
    );
  }
  return stored.map((row) => row.id);
}

test('the four cards count and sum every row, for all time and for today', async () => {
  const owner = await createOwner(server, { clinicName: 'Many Rows Dental' });
  const clinic_id = owner.clinicId;
  const now = new Date();
  const today = localDay(now);
  // Spread over two years; the newest few moments ago, so some fall on today.
  const instant = (i, count) => new Date(now.getTime() - 5000 - (i * 730 * DAY_MS) / count);
  const patientTimes = Array.from({ length: PATIENTS }, (_, i) => instant(i, PATIENTS));
  const patients = await insert(
    owner,
    'patients',
    patientTimes.map((at, i) => ({
      clinic_id,
      name: `Patient ${i}`,
      phone: String(9100000000 + i),
      created_at: at.toISOString(),
    })),
  );
  const appointmentDays = Array.from({ length: APPOINTMENTS }, (_, i) =>
    i % 100 === 0
      ? today
      : localDay(new Date(now.getTime() + (i % 40) * DAY_MS - i * 0.2 * DAY_MS)),
  );
  await insert(
    owner,
    'appointments',
    appointmentDays.map((date, i) => ({
      clinic_id,
      patient_id: patients[i % PATIENTS],
      date,
      time: `${pad(9 + (i % 9))}:00`,
      status: 'pending',
    })),
  );
  const invoiceTimes = Array.from({ length: INVOICES }, (_, i) => instant(i, INVOICES / 4));
  const totals = Array.from({ length: INVOICES }, (_, i) => 400 + (i % 13) * 150);
  const invoices = await insert(
    owner,
    'invoices',
    invoiceTimes.map((at, i) => ({
      clinic_id,
      patient_id: patients[i],
      invoice_number: `INV-${i + 1}`,
      total_amount: totals[i],
      status: 'pending',
      created_at: at.toISOString(),
    })),
  );
  // Every third bill paid in full, every fifth in part; every seventh unpaid one discounted.
  const paid = totals.map((total, i) => (i % 3 === 0 ? total : i % 5 === 0 ? 150 : 0));
  const discount = totals.map((_, i) => (paid[i] === 0 && i % 7 === 0 ? 100 : 0));
  for (const [i, amount] of paid.entries()) {
    if (!amount) continue;
    await api(server, 'POST', '/rest/v1/rpc/record_invoice_payment', {
      token: owner.token,
      body: { p_invoice_id: invoices[i], p_amount: amount, p_paid_on: localDay(invoiceTimes[i]) },
    });
  }
  await insert(
    owner,
    'invoice_discounts',
    discount.flatMap((amount, i) =>
      amount ? [{ invoice_id: invoices[i], amount, discount_type: 'fixed' }] : [],
    ),
  );

  const sum = (values) => values.reduce((all, value) => all + value, 0);
  const isToday = (at) => localDay(at) === today;
  const expected = {
    'All Time': {
      patients: PATIENTS,
      appointments: APPOINTMENTS,
      revenue: sum(paid),
    },
    Today: {
      patients: patientTimes.filter(isToday).length,
      appointments: appointmentDays.filter((day) => day === today).length,
      revenue: sum(paid.filter((_, i) => isToday(invoiceTimes[i]))),
    },
  };
  const owed = sum(totals.map((total, i) => Math.max(total - discount[i] - paid[i], 0)));
  assert.ok(expected.Today.patients > 0 && expected.Today.appointments > 0);
  assert.ok(expected.Today.revenue > 0 && owed > 0);

  const page = await signIn(server, browser, owner.email);
  await skipSetupOffer(page);
  const card = (label) => page.getByRole('button', { name: new RegExp(`^${label}`) });
  for (const [period, figures] of Object.entries(expected)) {
    await page.getByLabel('Period').selectOption({ label: period });
    const shown = {
      'Total Patients': String(figures.patients),
      Appointments: String(figures.appointments),
      Outstanding: rupees.format(owed),
      Revenue: rupees.format(figures.revenue),
    };
    for (const [label, value] of Object.entries(shown)) {
      await assert.doesNotReject(
        card(label).getByText(value, { exact: true }).waitFor(),
        `${period}: ${label} shows ${value}`,
      );
    }
  }
  await page.close();
});
