// A new owner signs up through the real pages with the e-mailed code and gets a working
// clinic; a wrong code is refused. Chromium against a real veltrano-server.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import { api, mailMatching, PASSWORD, passwordSignInStatus } from './fixtures.mjs';

let server;
let browser;

/** The code in the newest mail to the address, waiting for it to land in the mail drop. */
const mailedCode = async (email) =>
  (await mailMatching(server, email, /Your Veltrano code is (\d{6})/))[1];

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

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

  const { access_token: token, user } = await api(
    server,
    'POST',
    '/auth/v1/token?grant_type=password',
    {
      body: { email, password: PASSWORD },
    },
  );
  assert.deepEqual(user.user_metadata, { first_name: 'Asha', last_name: 'Rao' });
  const [clinic] = await api(server, 'GET', '/rest/v1/clinics?select=id,name,slug', { token });
  assert.equal(clinic.name, 'Bright Teeth & Co');
  assert.equal(clinic.slug, `bright-teeth-co-${clinic.id.slice(0, 6)}`);
  const members = await api(
    server,
    'GET',
    `/rest/v1/clinic_members?select=*&user_id=eq.${user.id}`,
    {
      token,
    },
  );
  assert.deepEqual(
    members.map((m) => [m.clinic_id, m.role, m.is_current]),
    [[clinic.id, 'admin', true]],
  );
  const [settings] = await api(
    server,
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
      recovery_email: settings.recovery_email,
      recovery_email_verified: settings.recovery_email_verified,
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
      // The e-mailed code proved the address: the set-up checklist counts it as verified.
      recovery_email: email,
      recovery_email_verified: true,
    },
  );
  const staff = await api(
    server,
    'GET',
    `/rest/v1/staff?select=name,role,email,phone&clinic_id=eq.${clinic.id}`,
    {
      token,
    },
  );
  assert.deepEqual(staff, [{ name: 'Asha Rao', role: 'admin', email, phone: `91${phone}` }]);
  const doctors = await api(
    server,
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
  assert.equal(await passwordSignInStatus(server, email, PASSWORD), 400, 'no account was made');
  await page.close();
});
