// A patient's visit workspace, with its tooth panel, treatment plan, prescription sheet and
// preview and a stored jaw-joint diagnosis opened, passes axe-core's WCAG 2.1 A and AA rules in both themes on a laptop and a phone screen.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { patientWalkSuite } from '../support/a11yPatients.mjs';
import { walkInBothThemes } from '../support/a11yWalk.mjs';
import { clickSaving } from '../support/visitTools.mjs';
import { createReceptionist } from './fixtures.mjs';

const { suite, patientFile: file } = patientWalkSuite();

test('a visit workspace and its tooth panel, plan and prescription sheet pass the rules', async () => {
  const visit = (then) =>
    file(async (p) => {
      await p.getByRole('tab', { name: 'Case Papers' }).click();
      await p.getByRole('button', { name: 'New Case Paper' }).click();
      const space = p.getByRole('dialog', { name: /^Visit #/ });
      await space.getByText('Clinical Examination').waitFor();
      if (then) await then(p, space);
    });
  const problems = await walkInBothThemes({ ...suite, email: suite.owner.email }, 'visit', [
    { name: 'visit workspace', open: visit() },
    {
      name: 'tooth panel',
      open: visit(async (p, space) => {
        await space.getByRole('button', { name: 'Tooth 16', exact: true }).click();
        await p.getByRole('dialog', { name: 'Tooth #16' }).waitFor();
      }),
    },
    {
      name: 'tooth panel procedure list',
      open: visit(async (p, space) => {
        await space.getByRole('button', { name: 'Tooth 16', exact: true }).click();
        const panel = p.getByRole('dialog', { name: 'Tooth #16' });
        await panel.getByRole('textbox', { name: 'Procedure' }).fill('Root');
        await panel.getByRole('option', { name: /Root Canal/ }).waitFor();
      }),
    },
    {
      name: 'treatment plan',
      open: visit(async (p, space) => {
        await space.getByRole('button', { name: 'Tooth 16', exact: true }).click();
        const panel = p.getByRole('dialog', { name: 'Tooth #16' });
        await panel.getByRole('textbox', { name: 'Procedure' }).fill('Root');
        await panel.getByRole('option', { name: /Root Canal/ }).click();
        await panel.getByRole('button', { name: 'Done' }).click();
        await panel.waitFor({ state: 'detached' });
        await space.getByRole('heading', { name: 'Treatment Plan' }).waitFor();
      }),
    },
    {
      name: 'prescription sheet',
      open: visit(async (p, space) => {
        await clickSaving(p, space.getByRole('button', { name: 'Prescription', exact: true }));
        await p.getByRole('dialog', { name: 'New Prescription' }).waitFor();
      }),
    },
    {
      name: 'prescription preview',
      open: visit(async (p, space) => {
        await clickSaving(p, space.getByRole('button', { name: 'Prescription', exact: true }));
        const sheet = p.getByRole('dialog', { name: 'New Prescription' });
        await sheet.getByRole('tab', { name: 'Preview' }).click();
        await sheet.getByText('℞').first().waitFor();
      }),
    },
    {
      name: 'jaw joint with a diagnosis',
      open: file(async (p) => {
        await p.getByRole('tab', { name: 'Case Papers' }).click();
        // The seeded visit; the walk's other states file visits of their own.
        await p
          .getByRole('listitem')
          .filter({ hasText: 'Toothache' })
          .getByRole('button', { name: 'Continue this visit' })
          .click();
        const space = p.getByRole('dialog', { name: /^Visit #/ });
        await space.getByRole('tab', { name: 'TMJ' }).click();
        await space
          .getByRole('button', { name: /Left TMJ/ })
          .getByText('Disc displacement')
          .waitFor();
      }),
    },
  ]);
  assert.equal(problems, '');
});

test('a visit and its tooth panel, read only, pass the rules', async () => {
  const { server, owner } = suite;
  // A member who may read patients but change none: the stored visit opens read only.
  const reader = await createReceptionist(server, owner, {
    name: 'Nila Reader',
    emailPrefix: 'reader',
    letters: { dashboard: 'R', patients: 'R', appointments: 'R' },
  });
  const problems = await walkInBothThemes({ ...suite, email: reader.email }, 'visit read only', [
    {
      name: 'read-only tooth panel',
      open: file(async (p) => {
        await p.getByRole('tab', { name: 'Case Papers' }).click();
        await p
          .getByRole('listitem')
          .filter({ hasText: 'Toothache' })
          .getByRole('button', { name: /Continue this visit|Open/ })
          .click();
        const space = p.getByRole('dialog', { name: /^Visit #/ });
        await space.getByRole('button', { name: 'Tooth 16', exact: true }).click();
        await p.getByRole('dialog', { name: 'Tooth #16' }).waitFor();
      }),
    },
  ]);
  assert.equal(problems, '');
});
