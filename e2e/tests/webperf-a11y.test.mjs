// Accessibility of the built pages in Chromium: axe-core's WCAG 2.1 A and AA rules, with one
// main landmark and all content inside landmarks, in the light and the dark theme.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import { axeViolations, describeViolations } from '../support/webperf.mjs';
import { api, createOwner, skipSetupOffer, submitSignIn } from './fixtures.mjs';

const SLUG = 'smile-a11y';
const OPEN_DAY = { open: '09:00', close: '18:00', closed: false };
const WEEK = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];

let server;
let browser;
let owner;

const pad = (n) => String(n).padStart(2, '0');
const today = () => {
  const d = new Date();
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
};

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  owner = await createOwner(server, { clinicName: 'Smile Dental' });
  const { token, clinicId } = owner;
  await api(server, 'PATCH', `/rest/v1/clinics?id=eq.${clinicId}`, {
    token,
    body: { slug: SLUG },
  });
  await api(server, 'PATCH', `/rest/v1/clinic_settings?id=eq.${owner.settingsId}`, {
    token,
    body: { operating_hours: Object.fromEntries(WEEK.map((day) => [day, OPEN_DAY])) },
  });
  const [doctor] = await api(server, 'POST', '/rest/v1/doctors', {
    token,
    prefer: 'return=representation',
    body: { clinic_id: clinicId, name: 'Dr. Arjun Menon', specialization: 'Endodontics' },
  });
  const [patient] = await api(server, 'POST', '/rest/v1/patients', {
    token,
    prefer: 'return=representation',
    body: { clinic_id: clinicId, name: 'Kiran Shah', phone: '9123456780' },
  });
  await api(server, 'POST', '/rest/v1/appointments', {
    token,
    body: {
      clinic_id: clinicId,
      patient_id: patient.id,
      doctor_id: doctor.id,
      date: today(),
      time: '10:00',
      duration_minutes: 30,
      status: 'confirmed',
      source: 'walk-in',
    },
  });
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

/** Each built page: how to reach it and what shows once it is drawn. */
const PUBLIC_PAGES = [
  { name: 'login', path: '/login', ready: (p) => p.getByRole('button', { name: 'Login' }) },
  {
    name: 'sign-up',
    path: '/signup',
    ready: (p) => p.getByRole('heading', { level: 1 }).first(),
  },
  {
    name: 'public booking',
    path: `/book/${SLUG}`,
    ready: (p) => p.getByRole('button', { name: 'Book Appointment' }),
  },
];

const SHELL_PAGES = [
  {
    name: 'dashboard',
    path: '/home',
    ready: (p) => p.getByText('Total Patients'),
  },
  {
    name: 'calendar',
    path: '/appointment',
    ready: (p) => p.getByTestId('appointment-block').first(),
  },
  {
    name: 'doctors',
    path: '/home',
    open: async (p) => {
      await p
        .getByRole('navigation', { name: 'Main' })
        .getByText('Doctors', { exact: true })
        .click();
    },
    ready: (p) => p.getByText('1 doctors on staff'),
  },
  {
    name: 'security',
    path: '/admin/security/activity',
    ready: (p) => p.getByRole('heading', { name: /Security/ }).first(),
  },
];

async function check(page, name, theme, problems) {
  const violations = await axeViolations(page);
  if (violations.length) problems.push(`${name} (${theme}):\n${describeViolations(violations)}`);
}

for (const theme of ['light', 'dark']) {
  test(`the public pages pass the accessibility rules in the ${theme} theme`, async () => {
    const page = await browser.newPage();
    await page.addInitScript((t) => localStorage.setItem('veltrano-theme', t), theme);
    const problems = [];
    for (const target of PUBLIC_PAGES) {
      await page.goto(server.url + target.path);
      await target.ready(page).waitFor();
      await check(page, target.name, theme, problems);
    }
    await page.close();
    assert.equal(problems.join('\n\n'), '');
  });

  test(`the signed-in pages pass the accessibility rules in the ${theme} theme`, async () => {
    const page = await browser.newPage();
    await page.addInitScript((t) => localStorage.setItem('veltrano-theme', t), theme);
    await submitSignIn(server, page, { email: owner.email });
    await page.waitForURL(`${server.url}/home`);
    await skipSetupOffer(page);
    const problems = [];
    for (const target of SHELL_PAGES) {
      await page.goto(server.url + target.path);
      if (target.path === '/home') await skipSetupOffer(page);
      if (target.open) await target.open(page);
      await target.ready(page).waitFor();
      await check(page, target.name, theme, problems);
    }
    await page.close();
    assert.equal(problems.join('\n\n'), '');
  });
}
