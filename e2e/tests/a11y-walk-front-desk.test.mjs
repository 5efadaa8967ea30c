// The front desk's pages (dashboard, calendar and doctors), with the dialogs, sheets, popovers
// and menus opened on them, pass axe-core's WCAG 2.1 A and AA
// rules in both themes on a laptop and a phone screen.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { at, NARROW, walkInBothThemes, WIDE } from '../support/a11yWalk.mjs';
import { bookAppointment, insertPatients, todayKey } from '../support/patients.mjs';
import { seedDoctorAndProcedure } from '../support/seedClinic.mjs';
import { clinicSuite } from '../support/suite.mjs';
import {
  api,
  createReceptionist,
  PASSWORD,
  seedIssuedInvoices,
  submitSignIn,
} from './fixtures.mjs';

let patientId;
const suite = clinicSuite({
  setUp: async ({ server, owner }) => {
    await seedDoctorAndProcedure(server, owner);
    const [patient] = await insertPatients(server, owner, [
      { name: 'Kiran Shah', phone: '9123456780', gender: 'female', age: 34 },
      { name: 'Ravi Kumar', phone: '9123456781' },
    ]);
    patientId = patient.id;
    await seedIssuedInvoices(server, owner, [
      {
        clinic_id: owner.clinicId,
        patient_id: patientId,
        invoice_number: 'INV-2026-0401',
        total_amount: 1500,
      },
    ]);
    await bookAppointment(server, owner, patientId, todayKey(), {
      time: '10:00',
      status: 'pending',
      source: 'online',
    });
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
      name: 'outstanding sheet',
      // The phone's dashboard has no figure cards.
      sizes: WIDE,
      open: dashboard(server, async (p) => {
        await p.getByRole('button', { name: /^Outstanding ₹/ }).click();
        await p.getByRole('dialog', { name: 'Outstanding' }).getByText('Unpaid Invoices').waitFor();
      }),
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
      name: 'month',
      // The phone's calendar is an agenda without the month grid.
      sizes: WIDE,
      open: calendar(async (p) => {
        await p.getByRole('button', { name: 'Month', exact: true }).click();
        await p.getByRole('button', { name: 'Month', pressed: true }).waitFor();
      }),
    },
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

test('the sign-in offered over a page whose session has ended passes the rules', async () => {
  const { server, owner } = suite;
  // A member of their own: ending their sessions leaves the owner's walks signed in.
  const desk = await createReceptionist(server, owner, { name: 'Mira Desk' });
  const problems = await walkInBothThemes({ ...suite, email: desk.email }, 'session', [
    {
      name: 'ended session',
      open: async (p) => {
        await submitSignIn(server, p, { email: desk.email });
        await p.waitForURL(`${server.url}/home`);
        await p.getByRole('navigation', { name: 'Main' }).or(p.getByRole('main')).first().waitFor();
        // Signing out on another device ends every session of the account.
        const other = await api(server, 'POST', '/auth/v1/token?grant_type=password', {
          body: { email: desk.email, password: PASSWORD },
        });
        await api(server, 'POST', '/auth/v1/logout', { token: other.access_token, body: {} });
        await p.getByRole('alertdialog', { name: 'Sign in again' }).waitFor();
      },
    },
  ]);
  assert.equal(problems, '');
});
