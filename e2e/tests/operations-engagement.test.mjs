// The profile, the review link and the support center as a clinic owner uses them.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { openAs, rows, screenshots } from '../support/operations.mjs';
import { clinicSuite } from '../support/suite.mjs';

const suite = clinicSuite();

test('a profile name change shows in the layout', async () => {
  const page = await openAs(suite.server, suite.browser, suite.owner.email, '/profile');
  await screenshots(page, 'profile');
  await page.getByLabel('Full name').fill('Asha Menon');
  await page.getByRole('button', { name: 'Save Changes' }).click();
  await page.getByText('Profile saved.').waitFor();
  await page.getByText('Dr. Asha Menon').first().waitFor();
  await page.close();
});

test('a review link connects and disconnects', async () => {
  const page = await openAs(suite.server, suite.browser, suite.owner.email, '/marketing/reviews');
  await screenshots(page, 'reviews');
  const field = page.getByLabel('Google review link');
  await field.fill('g.page/r/smile');
  await page.getByRole('button', { name: 'Connect this link' }).click();
  await page.getByText('Paste a full link, starting with https://').waitFor();
  await field.fill('  https://g.page/r/smile/review ');
  await page.getByRole('button', { name: 'Connect this link' }).click();
  await page.getByText('Google review link connected.').waitFor();
  let [settings] = await rows(
    suite.server,
    suite.owner,
    'clinic_settings?select=google_review_link',
  );
  assert.equal(settings.google_review_link, 'https://g.page/r/smile/review');
  await page.getByRole('button', { name: 'Disconnect' }).click();
  await page.getByText('Google review link disconnected.').waitFor();
  [settings] = await rows(suite.server, suite.owner, 'clinic_settings?select=google_review_link');
  assert.equal(settings.google_review_link, null);
  await page.close();
});

test('a support ticket is filed and listed', async () => {
  const page = await openAs(suite.server, suite.browser, suite.owner.email, '/support');
  await page.getByRole('button', { name: 'Support Tickets' }).click();
  await page.getByText('No tickets yet').waitFor();
  await page.getByLabel('Subject').fill('Printer layout is cut off');
  await page.getByLabel('Description').fill('The invoice footer is missing when printed.');
  await page.getByRole('button', { name: 'Submit support ticket' }).click();
  await page.getByText('Support ticket submitted.').waitFor();
  await page.getByText('Printer layout is cut off').waitFor();
  await page.getByText('Open', { exact: true }).waitFor();
  await screenshots(page, 'support');
  const [ticket] = await rows(
    suite.server,
    suite.owner,
    'support_tickets?select=submitted_by,category,priority',
  );
  assert.deepEqual(ticket, {
    submitted_by: suite.owner.email,
    category: 'General',
    priority: 'normal',
  });
});
