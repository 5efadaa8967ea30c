// The front desk's pages (dashboard, calendar, doctors, patients and a patient's file), with
// the dialogs, sheets, popovers and menus opened on them, pass axe-core's WCAG 2.1 A and AA
// rules in both themes on a laptop and a phone screen.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { at, NARROW, walkInBothThemes, WIDE } from '../support/a11yWalk.mjs';
import { seedCasePaper } from '../support/clinical.mjs';
import { bookAppointment, insertPatients, todayKey } from '../support/patients.mjs';
import { seedDoctorAndProcedure } from '../support/seedClinic.mjs';
import { clinicSuite } from '../support/suite.mjs';
import { clickSaving } from '../support/visitTools.mjs';

let patientId;
const suite = clinicSuite({
  setUp: async ({ server, owner }) => {
    await seedDoctorAndProcedure(server, owner);
    const [patient] = await insertPatients(server, owner, [
      { name: 'Kiran Shah', phone: '9123456780', gender: 'female', age: 34 },
      { name: 'Ravi Kumar', phone: '9123456781' },
    ]);
    patientId = patient.id;
    await bookAppointment(server, owner, patientId, todayKey(), {
      time: '10:00',
      status: 'pending',
      source: 'online',
    });
    await seedCasePaper(server, owner, patientId, { chief_complaints: ['Toothache'] });
  },
});

const offer = (p) => p.getByRole('dialog', { name: 'Let us get your clinic ready' });
/** The dashboard with the set-up offer a clinic without a master password gets put away. */
const dashboard = (server, then) =>
  at(
    server,
    '/home',
    (p) => offer(p),
    async (p) => {
      await offer(p).getByRole('button', { name: 'Skip' }).click();
      await offer(p).waitFor({ state: 'detached' });
      if (then) await then(p);
    },
  );

test('the dashboard, its offer, bell and menus pass the accessibility rules', async () => {
  const { server } = suite;
  const problems = await walkInBothThemes({ ...suite, email: suite.owner.email }, 'dashboard', [
    { name: 'set-up offer', open: at(server, '/home', offer) },
    {
      name: 'page',
      open: dashboard(server, (p) => p.getByRole('main').getByRole('heading').first().waitFor()),
    },
    {
      name: 'notifications',
      open: dashboard(server, async (p) => {
        await p
          .getByRole('button', { name: /^Notifications/ })
          .first()
          .click();
        await p.getByRole('dialog', { name: 'Notifications' }).waitFor();
      }),
    },
    {
      name: 'more sheet',
      sizes: NARROW,
      open: dashboard(server, async (p) => {
        await p
          .getByRole('navigation', { name: 'Bottom' })
          .getByRole('button', { name: /Profile/ })
          .click();
        await p.getByRole('dialog', { name: 'More' }).waitFor();
      }),
    },
    {
      name: 'account menu',
      sizes: WIDE,
      open: dashboard(server, async (p) => {
        await p
          .getByRole('button', { name: /Account menu/ })
          .locator('visible=true')
          .first()
          .click();
        await p
          .getByRole('button', { name: 'Sign out' })
          .or(p.getByRole('menuitem', { name: 'Sign out' }))
          .first()
          .waitFor();
      }),
    },
    {
      name: 'support',
      open: dashboard(server, async (p) => {
        await p.getByRole('button', { name: 'Talk to support' }).first().click();
        await p.getByRole('dialog', { name: 'Talk to Support' }).waitFor();
      }),
    },
  ]);
  assert.equal(problems, '');
});

test('the calendar, its popover and booking form, and the doctors page pass the rules', async () => {
  const { server } = suite;
  // The laptop draws the day as a time grid, the phone as an agenda list.
  const entry = (p) =>
    p.getByTestId('appointment-block').or(p.getByRole('button', { name: 'Appointment options' }));
  const calendar = (then) => at(server, '/appointment', entry, then);
  const problems = await walkInBothThemes({ ...suite, email: suite.owner.email }, 'calendar', [
    { name: 'day', open: calendar() },
    {
      name: 'appointment popover',
      open: calendar(async (p) => {
        await entry(p).first().click();
        await p.getByRole('dialog', { name: 'Kiran Shah' }).waitFor();
      }),
    },
    {
      name: 'new appointment',
      open: calendar(async (p) => {
        await p
          .getByRole('button', { name: 'New', exact: true })
          .or(p.getByRole('button', { name: 'Book Appointment' }))
          .first()
          .click();
        await p.getByRole('dialog', { name: 'New Appointment' }).waitFor();
      }),
    },
    {
      name: 'doctors',
      sizes: WIDE,
      open: dashboard(server, async (p) => {
        // Doctors has no address of its own: the sidebar opens it, or the phone's More sheet.
        const side = p
          .getByRole('navigation', { name: 'Main' })
          .getByText('Doctors', { exact: true });
        if (await side.isVisible()) await side.click();
        else {
          await p.getByRole('button', { name: 'More' }).click();
          await p.getByRole('dialog').getByText('Doctors', { exact: true }).click();
        }
        await p.getByText('1 doctors on staff').waitFor();
      }),
    },
    {
      name: 'new doctor',
      sizes: WIDE,
      open: async (p) => {
        await p.getByRole('button', { name: 'New Doctor' }).click();
        await p.getByRole('dialog', { name: 'New Doctor' }).waitFor();
      },
    },
  ]);
  assert.equal(problems, '');
});

test('the patients list, a patient file and its visit workspace pass the rules', async () => {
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
  const file = (then) =>
    at(
      server,
      `/patients/${patientId}`,
      (p) => p.getByRole('tablist', { name: 'Patient file' }),
      then,
    );
  const tab = (name, ready) =>
    file(async (p) => {
      await p.getByRole('tab', { name }).click();
      await ready(p).first().waitFor();
    });
  const visit = (then) =>
    file(async (p) => {
      await p.getByRole('tab', { name: 'Case Papers' }).click();
      await p.getByRole('button', { name: 'New Case Paper' }).click();
      const space = p.getByRole('dialog', { name: /^Visit #/ });
      await space.getByText('Clinical Examination').waitFor();
      if (then) await then(p, space);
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
    { name: 'visit workspace', open: visit() },
    {
      name: 'tooth panel',
      open: visit(async (p, space) => {
        await space.getByRole('button', { name: 'Tooth 16', exact: true }).click();
        await p.getByRole('dialog', { name: 'Tooth #16' }).waitFor();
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
  ]);
  assert.equal(problems, '');
});
