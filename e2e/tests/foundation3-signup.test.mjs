// A new owner signs up through the real pages with the e-mailed code and gets a working
// clinic; a wrong code is refused. Chromium against a real veltrano-server.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { readdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { ANON_KEY, startServer } from '../harness/server.mjs';

const PASSWORD = 'correct-horse-42';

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

async function api(method, route, { token, body } = {}) {
  const headers = { apikey: ANON_KEY, 'Content-Type': 'application/json' };
  if (token) headers.Authorization = `Bearer ${token}`;
  const res = await fetch(server.url + route, {
    method,
    headers,
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  assert.ok(res.ok, `${method} ${route} answered ${res.status}: ${text}`);
  return text ? JSON.parse(text) : null;
}

/** The code in the newest mail to the address, waiting for it to land in the mail drop. */
async function mailedCode(email) {
  const folder = path.join(server.dataDir, 'mail');
  for (let tries = 0; tries < 100; tries += 1) {
    const names = await readdir(folder).catch(() => []);
    for (const name of names.sort().reverse()) {
      const text = await readFile(path.join(folder, name), 'utf8');
      const match = text.includes(`To: ${email}`) && text.match(/Your Veltrano code is (\d{6})/);
      if (match) return match[1];
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`no code was mailed to ${email}`);
}

/** Walks a new owner through the account form and the first two steps; returns the page. */
async function reachCodeStep({ email, phone, clinicName }) {
  const page = await browser.newPage();
  await page.goto(`${server.url}/signup`);
  await page.getByRole('heading', { name: 'Create your account' }).waitFor();
  await page.getByLabel('First Name').fill('Asha');
  await page.getByLabel('Last Name').fill('Rao');
  await page.getByLabel('Email address').fill(email);
  await page.getByLabel('Password').fill(PASSWORD);
  await page.getByRole('button', { name: 'Create account' }).click();

  await page.getByRole('heading', { name: "Let's set up your clinic" }).waitFor();
  const next = page.getByRole('button', { name: 'Continue' });
  await page.getByLabel('Clinic name').fill(clinicName);
  await page.getByLabel('WhatsApp number').fill(phone);
  await page.getByLabel('Clinic address').fill('12, MG Road, Bengaluru');
  assert.ok(await next.isEnabled(), 'the clinic step is complete');
  await next.click();

  await page.getByRole('heading', { name: 'How do you practise?' }).waitFor();
  await page.getByRole('button', { name: 'Orthodontics' }).click();
  await page.getByRole('button', { name: 'More chairs' }).click();
  await page.getByRole('button', { name: 'Create my clinic' }).click();
  await page.getByRole('heading', { name: 'Confirm it is really you' }).waitFor();
  await page.getByText('Resend in', { exact: false }).waitFor();
  return page;
}

const uniqueEmail = () => `owner-${randomUUID().slice(0, 8)}@clinic.test`;
const uniquePhone = () => `98${String(Math.floor(Math.random() * 1e8)).padStart(8, '0')}`;

test('a new owner signs up with the e-mailed code and lands on /home with the clinic written', async () => {
  const email = uniqueEmail();
  const phone = uniquePhone();
  const page = await reachCodeStep({ email, phone, clinicName: 'Bright Teeth & Co' });
  await page.getByLabel('ENTER THE CODE').fill(await mailedCode(email));
  await page.getByRole('button', { name: 'Verify and finish' }).click();
  await page.waitForURL(`${server.url}/home`);
  await page.getByRole('navigation', { name: 'Main' }).waitFor();

  const { access_token: token, user } = await api('POST', '/auth/v1/token?grant_type=password', {
    body: { email, password: PASSWORD },
  });
  assert.deepEqual(user.user_metadata, { first_name: 'Asha', last_name: 'Rao' });
  const [clinic] = await api('GET', '/rest/v1/clinics?select=id,name,slug', { token });
  assert.equal(clinic.name, 'Bright Teeth & Co');
  assert.equal(clinic.slug, `bright-teeth-co-${clinic.id.slice(0, 6)}`);
  const members = await api('GET', `/rest/v1/clinic_members?select=*&user_id=eq.${user.id}`, {
    token,
  });
  assert.deepEqual(
    members.map((m) => [m.clinic_id, m.role, m.is_current]),
    [[clinic.id, 'admin', true]],
  );
  const [settings] = await api(
    'GET',
    `/rest/v1/clinic_settings?select=*&clinic_id=eq.${clinic.id}`,
    {
      token,
    },
  );
  assert.deepEqual(
    {
      clinic_name: settings.clinic_name,
      email: settings.email,
      owner_id: settings.owner_id,
      phone: settings.phone,
      country: settings.country,
      chairs: settings.chairs,
      specialization: settings.specialization,
      doctor_full_name: settings.doctor_full_name,
      primary_color: settings.primary_color,
    },
    {
      clinic_name: 'Bright Teeth & Co',
      email,
      owner_id: user.id,
      phone: `91${phone}`,
      country: 'IN',
      chairs: 2,
      specialization: 'Orthodontics',
      doctor_full_name: 'Asha Rao',
      primary_color: '#1c284a',
    },
  );
  const staff = await api(
    'GET',
    `/rest/v1/staff?select=name,role,email,phone&clinic_id=eq.${clinic.id}`,
    {
      token,
    },
  );
  assert.deepEqual(staff, [{ name: 'Asha Rao', role: 'admin', email, phone: `91${phone}` }]);
  const doctors = await api(
    'GET',
    `/rest/v1/doctors?select=name,specialization&clinic_id=eq.${clinic.id}`,
    {
      token,
    },
  );
  assert.deepEqual(doctors, [{ name: 'Asha Rao', specialization: '' }]);
  await page.close();
});

test('a wrong code is refused and nothing is created', async () => {
  const email = uniqueEmail();
  const page = await reachCodeStep({
    email,
    phone: uniquePhone(),
    clinicName: 'Wrong Code Dental',
  });
  const code = await mailedCode(email);
  const wrong = String((Number(code) + 1) % 1_000_000).padStart(6, '0');
  await page.getByLabel('ENTER THE CODE').fill(wrong);
  await page.getByRole('button', { name: 'Verify and finish' }).click();
  await page.getByText('Incorrect or expired code. Please try again.').waitFor();
  assert.equal(new URL(page.url()).pathname, '/signup');
  const signIn = await fetch(`${server.url}/auth/v1/token?grant_type=password`, {
    method: 'POST',
    headers: { apikey: ANON_KEY, 'Content-Type': 'application/json' },
    body: JSON.stringify({ email, password: PASSWORD }),
  });
  assert.equal(signIn.status, 400, 'no account was made');
  await page.close();
});
