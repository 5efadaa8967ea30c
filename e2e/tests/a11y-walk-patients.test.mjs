// The patients list and a patient's file, with the dialogs and menus opened on them, pass
// axe-core's WCAG 2.1 A and AA rules in both themes on a laptop and a phone screen.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { patientWalkSuite } from '../support/a11yPatients.mjs';
import { at, NARROW, walkInBothThemes, WIDE } from '../support/a11yWalk.mjs';

const { suite, patientFile: file } = patientWalkSuite();

test('the patients list and a patient file pass the rules', async () => {
  const { server } = suite;
  const list = (then) =>
    at(
      server,
      '/patients',
      (p) => p.getByRole('heading', { name: 'Patients', exact: true }),
      async (p) => {
        await p.getByRole('tab', { name: 'All Patients' }).click();
        await p.getByText('Kiran Shah').first().waitFor();
        if (then) await then(p);
      },
    );
  // The Today's tab's day picker: the laptop opens it from the day's button, the phone from
  // its icon. Its month shows days of the months on either side.
  const dayPicker = (trigger) =>
    at(
      server,
      '/patients',
      (p) => p.getByRole('heading', { name: 'Patients', exact: true }),
      async (p) => {
        await p.getByRole('tab', { name: "Today's Patients" }).click();
        await trigger(p).click();
        await p.getByRole('dialog', { name: 'Pick a day' }).waitFor();
      },
    );
  const tab = (name, ready) =>
    file(async (p) => {
      await p.getByRole('tab', { name }).click();
      await ready(p).first().waitFor();
    });
  const problems = await walkInBothThemes({ ...suite, email: suite.owner.email }, 'patients', [
    { name: 'list', open: list() },
    {
      name: 'create patient',
      // The laptop's "Create Patient" button; the phone list has no button of that name.
      sizes: WIDE,
      open: list(async (p) => {
        await p.getByRole('button', { name: 'Create Patient' }).click();
        await p.getByRole('dialog', { name: 'Create Patient' }).waitFor();
      }),
    },
    {
      name: "today's day picker",
      sizes: WIDE,
      open: dayPicker((p) => p.locator('button[aria-expanded]:visible', { hasText: /\d{4}$/ })),
    },
    {
      name: "today's day picker",
      sizes: NARROW,
      open: dayPicker((p) => p.locator('button[aria-label="Filter"]:visible')),
    },
    { name: 'file overview', open: file((p) => p.getByText('Kiran Shah').first().waitFor()) },
    {
      name: 'file WhatsApp menu',
      // The phone's patient file keeps WhatsApp in the More actions menu.
      sizes: WIDE,
      open: file(async (p) => {
        await p.getByRole('button', { name: 'WhatsApp' }).click();
        await p.getByRole('menu').first().waitFor();
      }),
    },
    {
      name: 'file more actions',
      open: file(async (p) => {
        await p.getByRole('button', { name: 'More actions' }).click();
        await p.getByRole('menu').first().waitFor();
      }),
    },
    {
      name: 'case papers',
      open: tab('Case Papers', (p) => p.getByRole('button', { name: 'New Case Paper' })),
    },
    { name: 'visits', open: tab('Visits', (p) => p.getByRole('tabpanel')) },
    { name: 'billing', open: tab('Billing', (p) => p.getByRole('tabpanel')) },
    { name: 'imaging', open: tab('Imaging', (p) => p.getByRole('tabpanel')) },
    { name: 'documents', open: tab('Documents', (p) => p.getByRole('tabpanel')) },
  ]);
  assert.equal(problems, '');
});
