// A doctor's view of the register: My Patients with each patient's visits, and a visit
// started from the dashboard opening as the next visit number.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import { bookAppointment, todayKey } from '../support/patients.mjs';
import {
  api,
  createOwner,
  createPatient,
  PASSWORD,
  seedIssuedInvoices,
  signIn,
} from './fixtures.mjs';

let server;
let browser;
let owner;
let doctorEmail;

const rights = (letters) => ({
  can_read: letters.includes('R'),
  can_write: letters.includes('W'),
  can_edit: letters.includes('E'),
  can_delete: false,
});

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  owner = await createOwner(server);
  doctorEmail = `doctor-${randomUUID().slice(0, 8)}@clinic.test`;
  await api(server, 'POST', '/functions/v1/manage-staff', {
    token: owner.token,
    body: {
      action: 'create-staff-account',
      email: doctorEmail,
      password: PASSWORD,
      name: 'Dr. Vikram',
      role: 'doctor',
      username: null,
      phone: null,
      signature_url: null,
      permissions: {
        dashboard: rights('R'),
        appointments: rights('RWE'),
        patients: rights('RWE'),
      },
    },
  });
  const patientId = await createPatient(server, owner, 'Sunita Visits', '9876512345');
  await api(server, 'POST', '/rest/v1/case_papers', {
    token: owner.token,
    body: [1, 2, 3].map((n) => ({
      clinic_id: owner.clinicId,
      patient_id: patientId,
      visit_number: n,
    })),
  });
  const visit = await bookAppointment(server, owner, patientId, todayKey(), {
    status: 'confirmed',
  });
  await api(server, 'POST', '/rest/v1/treatments', {
    token: owner.token,
    body: { appointment_id: visit.id, procedure_name: 'Scaling', procedure_price: 1500 },
  });
  await seedIssuedInvoices(server, owner, [
    {
      clinic_id: owner.clinicId,
      patient_id: patientId,
      appointment_id: visit.id,
      invoice_number: 'INV-2026-0001',
      total_amount: 1500,
      paid: 1000,
    },
  ]);
  await createPatient(server, owner, 'Arjun Other', '9000011111');
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

test('a doctor sees My Patients with a patient’s visits', async () => {
  const page = await signIn(server, browser, doctorEmail);
  await page.goto(`${server.url}/patients`);
  await page.getByRole('heading', { name: 'My Patients' }).waitFor();
  await page.getByText('2 total patients').waitFor();
  await page.getByRole('searchbox', { name: 'Search patients' }).fill('sunita');
  await page.getByRole('button', { name: /Arjun Other/ }).waitFor({ state: 'detached' });
  await page.getByRole('button', { name: /Sunita Visits/ }).click();

  const sheet = page.getByRole('dialog', { name: 'Sunita Visits' });
  await sheet.getByText('Procedure: Scaling — ₹1,500').waitFor();
  await sheet.getByText('₹1,500 — Bal ₹500').waitFor();
  await sheet.getByText('Confirmed').waitFor();
  await page.close();
});

test("the dashboard's start visit opens the patient's next visit number", async () => {
  const page = await signIn(server, browser, doctorEmail);
  const offer = page.getByRole('dialog', { name: 'Let us get your clinic ready' });
  const start = page.getByRole('button', { name: 'Start case paper' });
  await start.or(offer).first().waitFor();
  if (await offer.isVisible()) await offer.getByRole('button', { name: 'Skip' }).click();
  await start.click();
  const workspace = page.getByRole('dialog', { name: 'Visit #4' });
  await workspace.waitFor();
  assert.equal(await workspace.getByText('Sunita Visits').count(), 1);
  await workspace.getByRole('button', { name: 'Close' }).click();
  await page.getByRole('heading', { name: 'My Patients' }).waitFor();
  await page.close();
});

test('My Patients reads the register a page at a time, every patient once in name order', async () => {
  // Names that tie across pages (ordered by id then), and one with a comma.
  const names = Array.from({ length: 130 }, (_, i) =>
    i % 2 === 0 ? 'Meena, Same' : `Paged ${String(i).padStart(3, '0')}`,
  );
  const stored = await api(server, 'POST', '/rest/v1/patients?select=id', {
    token: owner.token,
    prefer: 'return=representation',
    body: names.map((name, i) => ({
      clinic_id: owner.clinicId,
      name,
      phone: `93${String(i).padStart(8, '0')}`,
    })),
  });
  const everyone = await api(server, 'GET', '/rest/v1/patients?select=id,name,phone', {
    token: owner.token,
  });
  assert.ok(stored.length === names.length && everyone.length === names.length + 2);
  const byName = (a, b) =>
    a.name < b.name ? -1 : a.name > b.name ? 1 : a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
  const expected = [...everyone].sort(byName).map((p) => p.phone);

  const page = await signIn(server, browser, doctorEmail);
  await page.goto(`${server.url}/patients`);
  await page.getByText(`${everyone.length} total patients`).waitFor();
  const list = page.getByRole('list', { name: 'Patients' });
  await list.getByRole('button').first().waitFor();
  // Each drawn row's place in the list (from its offset) and phone, scrolled to the end.
  const seen = new Map();
  for (let step = 0; seen.size < expected.length && step < 200; step++) {
    const rows = await list.evaluate((ul) =>
      [...ul.querySelectorAll('li > button')].map((b) => [
        Math.round((b.parentElement.offsetTop - ul.firstElementChild.offsetTop) / 72),
        b.querySelector('span span:last-child').textContent,
      ]),
    );
    for (const [place, phone] of rows) seen.set(place, phone);
    await list.evaluate((ul) => ul.parentElement.scrollBy(0, 600));
    await page.waitForTimeout(50);
  }
  assert.deepEqual(
    [...seen].sort(([a], [b]) => a - b).map(([, phone]) => phone),
    expected,
  );
  await page.close();
});
