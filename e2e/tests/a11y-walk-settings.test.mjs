// The Control Center's sections, with the dialogs and choosers opened in them, pass axe-core's
// WCAG 2.1 A and AA rules in both themes on a laptop and a phone screen.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { at, NARROW, walkInBothThemes, WIDE } from '../support/a11yWalk.mjs';
import { seedCouponCampaign } from '../support/seedClinic.mjs';
import { clinicSuite } from '../support/suite.mjs';
import { api } from './fixtures.mjs';

const suite = clinicSuite({
  setUp: async ({ server, owner }) => {
    const { token } = owner;
    await api(server, 'POST', '/rest/v1/complaints', { token, body: { name: 'Toothache' } });
    await api(server, 'POST', '/rest/v1/procedures', {
      token,
      body: { name: 'Root Canal', price: 4500 },
    });
    await seedCouponCampaign(server, owner, { codes: ['SMILEVIP-7Q2K9X', 'SMILEVIP-4M8T1Z'] });
  },
});

const centre = (p) => p.getByRole('navigation', { name: 'Control Center' });
/** A Control Center address once its navigation shows, then `then`. */
/** Sections are drawn on a wide screen only; a phone is told to use a computer. */
const walk = (group, states) =>
  walkInBothThemes({ ...suite, email: suite.owner.email }, group, [
    {
      name: 'phone notice',
      sizes: NARROW,
      open: at(suite.server, states[0].address, (p) =>
        p.getByRole('heading', { name: 'Control Center is available on desktop' }),
      ),
    },
    ...states.map(({ name, address, then }) => ({
      name,
      sizes: WIDE,
      open: at(suite.server, address, centre, then),
    })),
  ]);
const opens = (button, dialog) => async (p) => {
  await p.getByRole('button', button).first().click();
  await p.getByRole('dialog', dialog).first().waitFor();
};

test('the clinic details, team and security sections pass the accessibility rules', async () => {
  const problems = await walk('clinic', [
    { name: 'clinic details', address: '/admin' },
    {
      name: 'set-up checklist',
      address: '/admin',
      then: opens({ name: /of setup complete/ }, { name: 'Clinic setup' }),
    },
    {
      name: 'clinic timings',
      address: '/admin',
      then: async (p) => {
        await p.getByRole('tab', { name: 'Timings' }).click();
        await p.getByText('Monday').first().waitFor();
      },
    },
    { name: 'team', address: '/admin/staff' },
    {
      name: 'add staff',
      address: '/admin/staff',
      then: opens({ name: 'Add Staff' }, { name: 'Add a staff member' }),
    },
    { name: 'security activity', address: '/admin/security/activity' },
    { name: 'integrations', address: '/admin/security/integrations' },
    { name: 'notifications', address: '/admin/notifications' },
  ]);
  assert.equal(problems, '');
});

test('the practice lists, pricing, medications and offers pass the accessibility rules', async () => {
  const problems = await walk('practice', [
    { name: 'chief complaints', address: '/admin/practice-settings/chief-complaints' },
    {
      name: 'add chief complaint',
      address: '/admin/practice-settings/chief-complaints',
      then: opens({ name: 'Add New' }, {}),
    },
    { name: 'medical history', address: '/admin/practice-settings/medical-history' },
    { name: 'diagnosis', address: '/admin/practice-settings/diagnosis' },
    { name: 'treatments', address: '/admin/treatments' },
    {
      name: 'add treatment',
      address: '/admin/treatments',
      then: opens({ name: 'Add Treatment' }, { name: 'Add Treatment' }),
    },
    { name: 'medications', address: '/admin/medications' },
    {
      name: 'add medication',
      address: '/admin/medications',
      then: opens({ name: 'Add medication' }, { name: 'Add Medication' }),
    },
    { name: 'offers', address: '/admin/offers' },
    {
      name: 'coupon campaign',
      address: '/admin/offers',
      then: async (p) => {
        await p.getByRole('tab', { name: 'Campaigns' }).click();
        await p.getByRole('cell', { name: 'Privilege Card' }).click();
        await p.getByTestId('coupon-tile').first().waitFor();
      },
    },
  ]);
  assert.equal(problems, '');
});

test('the templates editor and its layout chooser pass the accessibility rules', async () => {
  const editor = (then) =>
    at(suite.server, '/admin/templates-editor', (p) => p.getByText('Live Preview'), then);
  const problems = await walkInBothThemes({ ...suite, email: suite.owner.email }, 'templates', [
    { name: 'editor', sizes: WIDE, open: editor() },
    {
      name: 'layout chooser',
      sizes: WIDE,
      open: editor(opens({ name: /Change template/ }, {})),
    },
  ]);
  assert.equal(problems, '');
});
