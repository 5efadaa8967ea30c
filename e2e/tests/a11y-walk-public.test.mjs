// The pages reached without signing in, with what a visitor opens on them, pass axe-core's
// WCAG 2.1 A and AA rules in both themes on a laptop and a phone screen.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { at, closeInstallOffer, walkInBothThemes } from '../support/a11yWalk.mjs';
import { createLink, createTemplate } from '../support/documents.mjs';
import { seedBookingClinic } from '../support/seedClinic.mjs';
import { clinicSuite } from '../support/suite.mjs';

const SLUG = 'smile-walk';
const CONSENT =
  '<h3>Root canal treatment</h3><p>I agree to the treatment explained to me.</p>'.repeat(12);

const suite = clinicSuite({
  setUp: async ({ server, owner }) => {
    await seedBookingClinic(server, owner, {
      slug: SLUG,
      tagline: 'Gentle care for the whole family',
      offers: ['Free scaling'],
    });
  },
});

/** The 15th of next month, as the booking page's date picker names it. */
function pickerDayName() {
  const now = new Date();
  return new Date(now.getFullYear(), now.getMonth() + 1, 15).toLocaleDateString('en-IN', {
    day: 'numeric',
    month: 'long',
    year: 'numeric',
  });
}

async function chooseDay(page) {
  await page.getByRole('button', { name: 'Select a date' }).click();
  await page.getByRole('button', { name: 'Next month' }).click();
  await page.getByRole('button', { name: pickerDayName(), exact: true }).click();
  await firstTime(page).waitFor();
}

/** The earliest time offered; earlier walks book the ones before it. */
const firstTime = (page) => page.getByRole('button', { name: /^\d\d:\d\d$/ }).first();

test('the sign-in and sign-up pages pass the accessibility rules', async () => {
  const { server } = suite;
  const login = (p) => p.getByRole('button', { name: 'Login' });
  const problems = await walkInBothThemes(suite, 'sign-in and sign-up', [
    { name: 'login', open: at(server, '/login', login) },
    {
      name: 'login with a wrong password',
      open: at(server, '/login', login, async (p) => {
        await p.getByLabel('Email').fill('nobody@clinic.test');
        await p.getByLabel('Password').fill('wrong-password');
        await login(p).click();
        await p
          .getByRole('alert')
          .or(p.getByText(/invalid|incorrect|wrong/i))
          .first()
          .waitFor();
      }),
    },
    { name: 'sign-up', open: at(server, '/signup', (p) => p.getByRole('heading', { level: 1 })) },
  ]);
  assert.equal(problems, '');
});

test('the public booking page and its picker, times, coupon and confirmation pass the rules', async () => {
  const { server } = suite;
  const book = (p) => p.getByRole('button', { name: 'Book Appointment' });
  const page = `/book/${SLUG}`;
  // After the first state, which shows the phone's install offer, the offer is put away.
  const form = (then) =>
    at(server, page, book, async (p) => {
      await closeInstallOffer(p);
      await then(p);
    });
  const problems = await walkInBothThemes(suite, 'public booking', [
    { name: 'form', open: at(server, page, book) },
    {
      name: 'date picker open',
      open: form(async (p) => {
        await p.getByRole('button', { name: 'Select a date' }).click();
        await p.getByRole('button', { name: 'Next month' }).waitFor();
      }),
    },
    { name: 'times of a day', open: form(chooseDay) },
    {
      name: 'coupon box ticked',
      open: form(async (p) => {
        await p.getByLabel('I have a Privilege Card code').check();
        await p.getByPlaceholder('Enter your coupon code').fill('NOPE1');
        await p.getByText('Code not found.').waitFor();
      }),
    },
    {
      name: 'form errors',
      open: form(async (p) => {
        await p.getByPlaceholder('Enter your full name').fill('Meera Iyer');
        await p.getByLabel(/Age/).fill('34');
        await p.getByPlaceholder('10-digit number').fill('9876501234');
        await book(p).click();
        await p.getByText('Please select a date.').waitFor();
      }),
    },
    {
      name: 'booking confirmation',
      open: form(async (p) => {
        await p.getByPlaceholder('Enter your full name').fill('Meera Iyer');
        await p.getByLabel(/Age/).fill('34');
        await p.getByPlaceholder('10-digit number').fill(`98765${String(Date.now()).slice(-5)}`); // a new patient each time
        await chooseDay(p);
        await firstTime(p).click();
        await book(p).click();
        await p.getByText('Appointment Requested!').waitFor();
      }),
    },
  ]);
  assert.equal(problems, '');
});

test('the consent signing page passes the accessibility rules', async () => {
  const { server, owner } = suite;
  // Made here, not with the clinic: a link lives only a short while.
  const templateId = await createTemplate(server, owner, 'Root canal consent', CONSENT);
  const consentToken = await createLink(server, owner, templateId);
  const problems = await walkInBothThemes(suite, 'consent signing', [
    {
      name: 'form',
      open: at(server, `/consent/${consentToken}`, (p) =>
        p.getByRole('heading', { name: 'Root canal consent' }),
      ),
    },
  ]);
  assert.equal(problems, '');
});
