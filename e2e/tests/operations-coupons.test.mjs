// Coupons are generated and renamed in the Control Center, and a code handed out before the
// rename is still accepted on the public booking page.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { openAs, rows, screenshots } from '../support/operations.mjs';
import { clinicSuite } from '../support/suite.mjs';
import { api } from './fixtures.mjs';

const suite = clinicSuite({
  setUp: async ({ server, owner }) => {
    await api(server, 'PATCH', `/rest/v1/clinics?id=eq.${owner.clinicId}`, {
      token: owner.token,
      body: { slug: 'smile-dental' },
    });
  },
});

test('generated and renamed coupons keep their old codes working on the booking page', async () => {
  const page = await openAs(suite.server, suite.browser, suite.owner.email, '/admin/offers');
  await page.getByRole('tab', { name: 'Campaigns' }).click();
  await page.getByRole('button', { name: 'New campaign', exact: true }).click();
  const form = page.getByRole('dialog', { name: 'New campaign' });
  await form.getByLabel('Campaign name').fill('Privilege Card');
  await form.getByLabel('Offer 1').fill('Root Canal — 20% off');
  await form.getByRole('button', { name: 'Create campaign' }).click();
  await page.getByText('Campaign created.').waitFor();

  await page.getByRole('cell', { name: 'Privilege Card' }).click();
  await page.getByLabel('How many coupons').fill('3');
  await page.getByRole('button', { name: 'Generate' }).click();
  await page.getByText('3 coupons generated.').waitFor();
  const before = await rows(suite.server, suite.owner, 'privilege_coupons?select=code');
  assert.equal(before.length, 3);
  assert.ok(before.every((c) => /^PRIVILEGECAR-[A-Z0-9]{5}$/.test(c.code)));

  await page.getByRole('button', { name: 'All campaigns' }).click();
  await page.getByRole('cell', { name: '3 available / 3 total' }).waitFor();
  await page.getByRole('cell', { name: 'Privilege Card' }).click();
  await page.getByRole('button', { name: 'Edit coupons' }).click();
  await page.getByLabel("Rename every coupon's prefix to:").fill('smile vip');
  await page.getByRole('button', { name: 'Apply to all' }).click();
  await page.getByText('Renamed 3 coupons to SMILEVIP-.').waitFor();
  const after = await rows(suite.server, suite.owner, 'privilege_coupons?select=code');
  assert.ok(after.every((c) => c.code.startsWith('SMILEVIP-')));
  await screenshots(page, 'coupons');

  const booking = await suite.browser.newPage();
  await booking.goto(`${suite.server.url}/book/smile-dental`);
  await booking.getByLabel('I have a Privilege Card code').check();
  await booking.getByLabel('Coupon Code').fill(before[0].code);
  await booking.getByText('Code applied — offers below.').waitFor();
  await booking.getByText('Root Canal — 20% off').waitFor();
});
