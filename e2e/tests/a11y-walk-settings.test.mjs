// The Control Center's sections, with the dialogs and choosers opened in them, pass axe-core's
// WCAG 2.1 A and AA rules in both themes on a laptop and a phone screen.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { at, walkInBothThemes } from '../support/a11yWalk.mjs';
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
const section = (address, then) => at(suite.server, address, centre, then);
const opens = (button, dialog) => async (p) => {
  await p.getByRole('button', button).first().click();
  await p.getByRole('dialog', dialog).first().waitFor();
};

test('the clinic details, team and security sections pass the accessibility rules', async () => {
  const problems = await walkInBothThemes({ ...suite, email: suite.owner.email }, 'clinic', [
    { name: 'clinic details', open: section('/admin') },
    {
      name: 'set-up checklist',
      open: section('/admin', opens({ name: /of setup complete/ }, { name: 'Clinic setup' })),
    },
    {
      name: 'clinic timings',
      open: section('/admin', async (p) => {
        await p.getByRole('tab', { name: /Timings/ }).click();
        await p.getByRole('tabpanel').first().waitFor();
      }),
    },
    { name: 'team', open: section('/admin/staff') },
    {
      name: 'add staff',
      open: section('/admin/staff', opens({ name: 'Add Staff' }, { name: 'Add a staff member' })),
    },
    { name: 'security activity', open: section('/admin/security/activity') },
    { name: 'integrations', open: section('/admin/security/integrations') },
    { name: 'notifications', open: section('/admin/notifications') },
  ]);
  assert.equal(problems, '');
});

test('the practice lists, pricing, medications and offers pass the accessibility rules', async () => {
  const problems = await walkInBothThemes({ ...suite, email: suite.owner.email }, 'practice', [
    { name: 'chief complaints', open: section('/admin/practice-settings/chief-complaints') },
    {
      name: 'add chief complaint',
      open: section('/admin/practice-settings/chief-complaints', opens({ name: 'Add New' }, {})),
    },
    { name: 'medical history', open: section('/admin/practice-settings/medical-history') },
    { name: 'diagnosis', open: section('/admin/practice-settings/diagnosis') },
    { name: 'treatments', open: section('/admin/treatments') },
    {
      name: 'add treatment',
      open: section(
        '/admin/treatments',
        opens({ name: 'Add Treatment' }, { name: 'Add Treatment' }),
      ),
    },
    { name: 'medications', open: section('/admin/medications') },
    {
      name: 'add medication',
      open: section(
        '/admin/medications',
        opens({ name: 'Add medication' }, { name: 'Add Medication' }),
      ),
    },
    { name: 'offers', open: section('/admin/offers') },
    {
      name: 'coupon campaign',
      open: section('/admin/offers', async (p) => {
        await p.getByRole('tab', { name: 'Campaigns' }).click();
        await p.getByRole('cell', { name: 'Privilege Card' }).click();
        await p.getByTestId('coupon-tile').first().waitFor();
      }),
    },
  ]);
  assert.equal(problems, '');
});

test('the templates editor and its layout chooser pass the accessibility rules', async () => {
  const editor = (then) =>
    at(suite.server, '/admin/templates-editor', (p) => p.getByText('Live Preview'), then);
  const problems = await walkInBothThemes({ ...suite, email: suite.owner.email }, 'templates', [
    { name: 'editor', open: editor() },
    {
      name: 'layout chooser',
      open: editor(opens({ name: /Change template/ }, {})),
    },
  ]);
  assert.equal(problems, '');
});
