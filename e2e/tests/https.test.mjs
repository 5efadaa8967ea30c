// The client at its HTTPS address behind the proxy set-up README ships: staff sign in, hear a
// change live over wss:, open an upload by its public address and follow a mailed link;
// patients use the booking and consent pages; every answer carries the security headers, and
// no other site can frame the consent page.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { startHttpsServer } from '../harness/https.mjs';
import { ANON_KEY, freePort } from '../harness/server.mjs';
import { createLink, createTemplate, drawSignature } from '../support/documents.mjs';
import { signaturePng } from '../support/printing.mjs';
import { seedBookingClinic } from '../support/seedClinic.mjs';
import { todayKey } from '../support/patients.mjs';
import { api, createOwner, mailedResetLink, signIn } from './fixtures.mjs';

const SLUG = 'secure-smiles';

/** The date picker's name for a day: "15 December 2026". */
const pickerDay = (day) =>
  day.toLocaleDateString('en-IN', { day: 'numeric', month: 'long', year: 'numeric' });
const CONSENT_WORDING = 'The crown is fitted as agreed.';

let server;
let browser;
let owner;

before(async () => {
  server = await startHttpsServer();
  browser = await launchBrowser({ args: server.chromiumArgs });
  owner = await createOwner(server, { clinicName: 'Secure Smiles' });
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

test('every kind of answer carries the security headers over HTTPS', async () => {
  const page = await browser.newPage();
  const answer = await page.goto(`${server.url}/login`);
  const html = await answer.text();
  const asset = html.match(/src="(\/assets\/[^"]+\.js)"/)[1];
  const kinds = {
    page: answer,
    asset: await page.request.get(`${server.url}${asset}`),
    api: await page.request.get(`${server.url}/rest/v1/clinics?select=id&limit=1`, {
      headers: { apikey: ANON_KEY },
    }),
    'public file': await page.request.get(
      `${server.url}/storage/v1/object/public/clinic-assets/none.png`,
    ),
  };
  assert.equal(kinds.api.status(), 200);
  for (const [kind, res] of Object.entries(kinds)) {
    // A navigation's answer lists its security headers only among all of them.
    const headers = res.allHeaders ? await res.allHeaders() : res.headers();
    assert.match(headers['strict-transport-security'] ?? '', /max-age=\d{7,}/, kind);
    assert.match(headers['content-security-policy'] ?? '', /frame-ancestors 'self'/, kind);
    assert.equal(headers['referrer-policy'], 'strict-origin-when-cross-origin', kind);
    assert.equal(headers['permissions-policy'], 'geolocation=(self)', kind);
  }
  // A secure context whose service worker registers: the client is installable here.
  assert.equal(await page.evaluate(() => window.isSecureContext), true);
  const worker = await page.evaluate(() =>
    navigator.serviceWorker.ready.then((registration) => registration.active.scriptURL),
  );
  assert.equal(worker, `${server.url}/sw.js`);
  await page.close();

  // The plain address sends browsers to the HTTPS one.
  const plain = await fetch(`${server.httpUrl}/book/${SLUG}?from=sms`, { redirect: 'manual' });
  assert.equal(plain.status, 301);
  assert.equal(plain.headers.get('location'), `${server.url}/book/${SLUG}?from=sms`);
});

test('staff sign in and hear a new booking live over wss:', async () => {
  const [patient] = await api(server, 'POST', '/rest/v1/patients', {
    token: owner.token,
    prefer: 'return=representation',
    body: { clinic_id: owner.clinicId, name: 'Rohan Mehta', phone: '9123456780' },
  });
  const page = await signIn(server, browser, owner.email);
  assert.equal(new URL(page.url()).origin, server.url);
  const joined = page.waitForEvent('websocket').then(
    (socket) =>
      new Promise((resolve) => {
        socket.on('framereceived', ({ payload }) => {
          if (JSON.parse(String(payload)).type === 'subscribed') resolve(socket);
        });
      }),
  );
  await page.goto(`${server.url}/appointment`);
  await page.getByRole('heading', { name: 'Appointments' }).waitFor();
  const socket = await joined;
  assert.match(socket.url(), new RegExp(`^wss://127\\.0\\.0\\.1:${new URL(server.url).port}/`));
  await api(server, 'POST', '/rest/v1/appointments', {
    token: owner.token,
    body: {
      clinic_id: owner.clinicId,
      patient_id: patient.id,
      date: todayKey(),
      time: '11:00',
      duration_minutes: 30,
      status: 'confirmed',
      source: 'walk-in',
    },
  });
  await page.getByTestId('appointment-block').filter({ hasText: 'Rohan Mehta' }).waitFor();
  await page.close();
});

test('no screen loads anything the content policy refuses', async () => {
  const page = await signIn(server, browser, owner.email);
  const refused = [];
  page.on('console', (m) => {
    if (/Content Security Policy/.test(m.text())) refused.push(`${page.url()}: ${m.text()}`);
  });
  const screens = [
    ['/home', /^Good (morning|afternoon|evening)/],
    ['/appointment', 'Appointments'],
    ['/patients', 'Patients'],
    ['/finance', 'Finance'],
    ['/inventory', 'Inventory'],
    ['/lab', 'Lab'],
    ['/reports', 'Reports'],
    ['/paperwork', 'Paperwork'],
    ['/marketing', 'Marketing'],
    ['/admin', 'Clinic Details'],
    ['/admin/staff', 'Team'],
    ['/profile', 'Profile Settings'],
    ['/support', 'Support Center'],
  ];
  for (const [address, title] of screens) {
    await page.goto(server.url + address);
    await page.getByRole('heading', { level: 1, name: title, exact: true }).waitFor();
  }
  assert.deepEqual(refused, []);
  await page.close();
});

test('an upload opens by its public address', async () => {
  const name = `${Date.now()}-doctor.png`;
  const upload = await fetch(
    `${server.url}/storage/v1/object/clinic-assets/staff-signatures/${name}`,
    {
      method: 'POST',
      headers: {
        apikey: ANON_KEY,
        Authorization: `Bearer ${owner.token}`,
        'Content-Type': 'image/png',
      },
      body: signaturePng(),
    },
  );
  assert.ok(upload.ok, `the upload answered ${upload.status}`);
  const page = await browser.newPage();
  const opened = await page.goto(
    `${server.url}/storage/v1/object/public/clinic-assets/staff-signatures/${name}`,
  );
  assert.equal(opened.status(), 200);
  assert.equal(opened.headers()['content-type'], 'image/png');
  assert.deepEqual(await opened.body(), signaturePng());
  await page.close();
});

test('a mailed reset link leads back to the HTTPS address and signs in', async () => {
  const page = await browser.newPage();
  const link = await mailedResetLink(server, page, owner.email);
  assert.ok(link.startsWith(`${server.url}/`), link);
  await page.goto(link);
  await page.getByRole('heading', { name: 'Choose a new password' }).waitFor();
  assert.equal(new URL(page.url()).origin, server.url);
  await page.close();
});

test('a patient books on the public page', async () => {
  // The 15th of next month, one step away in the date picker.
  const now = new Date();
  const day = new Date(now.getFullYear(), now.getMonth() + 1, 15);
  await seedBookingClinic(server, owner, { slug: SLUG, tagline: 'Care over TLS', close: '20:00' });
  const page = await browser.newPage();
  await page.goto(`${server.url}/book/${SLUG}`);
  await page.getByRole('heading', { name: 'Secure Smiles' }).waitFor();
  await page.getByText('Care over TLS').waitFor();
  await page.getByLabel('Full Name *').fill('Meera Iyer');
  await page.getByLabel('Age *').fill('34');
  await page.getByLabel('WhatsApp Number *').fill('98765 43210');
  await page.getByRole('button', { name: 'Select a date' }).click();
  await page.getByRole('button', { name: 'Next month' }).click();
  await page.getByRole('button', { name: pickerDay(day), exact: true }).click();
  await page.getByRole('button', { name: '09:00', exact: true }).click();
  await page.getByRole('button', { name: 'Book Appointment' }).click();
  await page
    .getByRole('dialog', { name: 'Appointment Requested!' })
    .getByText(/Thanks for booking with Secure Smiles\./)
    .waitFor();
  await page.close();
});

test('a patient signs on the consent page, which no other site can frame', async () => {
  const templateId = await createTemplate(
    server,
    owner,
    'Crown fitting',
    `<p>${CONSENT_WORDING}</p>`,
  );
  const token = await createLink(server, owner, templateId);
  const address = `${server.url}/consent/${token}`;

  // Another site's page that frames it: the frame stays empty.
  const otherPort = await freePort();
  const other = createServer((_, res) => {
    res.setHeader('Content-Type', 'text/html');
    res.end(`<!doctype html><iframe id="consent" src="${address}"></iframe>`);
  });
  await new Promise((resolve) => other.listen(otherPort, '127.0.0.1', resolve));
  try {
    const framing = await browser.newPage();
    const refused = framing.waitForEvent('console', (m) => /frame-ancestors/.test(m.text()));
    await framing.goto(`http://127.0.0.1:${otherPort}/`);
    await refused;
    const frame = framing.frames().find((f) => f !== framing.mainFrame());
    assert.equal(await frame.getByText(CONSENT_WORDING).count(), 0);
    await framing.close();
  } finally {
    other.closeAllConnections();
    await new Promise((resolve) => other.close(resolve));
  }

  const phone = await browser.newPage();
  await phone.setViewportSize({ width: 390, height: 844 });
  await phone.goto(address);
  await phone.getByRole('heading', { name: 'Crown fitting' }).waitFor();
  await phone.getByText(CONSENT_WORDING).waitFor();
  await phone.getByPlaceholder('Full name').fill('Meera Iyer');
  await drawSignature(phone);
  await phone.getByLabel('I have read and understood this form and consent to proceed.').check();
  await phone.getByRole('button', { name: 'Sign & Submit' }).click();
  await phone.getByRole('heading', { name: 'Already signed' }).waitFor();
  await phone.getByRole('img', { name: 'Signature' }).waitFor();
  await phone.close();
});
