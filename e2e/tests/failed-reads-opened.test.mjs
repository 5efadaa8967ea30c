// Every sheet, dialog and panel that reads as it opens says a failed read with Try again,
// draws no empty state or zero for it, writes nothing on its strength, and draws the data once
// read again.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { sweepOpenedParts } from '../support/readSweep.mjs';
import { seedSweepClinic, signInForSweep } from '../support/sweepClinic.mjs';
import { clinicSuite } from '../support/suite.mjs';

const suite = clinicSuite({
  setUp: async ({ server, owner }) => {
    suite.patientId = await seedSweepClinic(server, owner);
  },
});

/**
 * The parts opened on each screen, by the name of the control that opens them. Only controls
 * that open something are listed: pressing any other could change the clinic, and the sweep
 * refuses an opener that writes.
 */
function openedParts(patientId) {
  const profile = `/patients/${patientId}`;
  return [
    // The bell's list is the shell's read of the pending bookings.
    { address: '/home', opener: /^Notifications/, screenReads: ['GET /rest/v1/appointments'] },
    { address: '/home', opener: /^Total Patients/ },
    { address: '/home', opener: /^Outstanding/ },
    { address: '/home', opener: /^Revenue/ },
    { address: '/appointment', opener: /^10:30 Meera Iyer/ },
    { address: '/appointment', opener: 'New' },
    { address: '/finance', opener: 'Export' },
    { address: '/finance', tab: 'All payments', opener: /^Collected/ },
    { address: '/finance', tab: 'All payments', opener: /^Outstanding/ },
    { address: '/finance', tab: 'All payments', opener: /^Total Invoices/ },
    { address: '/finance', tab: 'All payments', opener: /^Paid Invoices/ },
    { address: '/inventory', opener: 'Stock alerts' },
    { address: '/inventory', opener: 'Edit' },
    { address: '/inventory', opener: 'Add stock item' },
    { address: '/lab', opener: 'Create Order' },
    { address: '/lab', tab: 'Technical Partners', opener: 'Add Lab Partner' },
    { address: '/patients', opener: 'Create Patient' },
    { address: '/reports', opener: /Monthly Revenue/ },
    { address: '/reports', opener: /Lab Orders/ },
    { address: '/admin/staff', opener: 'Open Asha Rao' },
    { address: '/admin/staff', opener: 'Open Ravi Desk' },
    { address: '/admin/treatments', opener: 'Edit Root Canal' },
    { address: '/admin/medications', opener: 'Add medication' },
    { address: '/admin/offers', opener: 'New offer' },
    { address: '/paperwork', opener: 'Ready-made forms' },
    { address: profile, tab: 'Case Papers', opener: 'Continue this visit' },
    { address: profile, tab: 'Billing', opener: 'INV-2026-0001' },
    { address: profile, tab: 'Billing', opener: 'INV-2026-0002' },
  ];
}

test('every opened part says each failed read with Try again and writes nothing on it', async () => {
  const { server, owner, browser } = suite;
  await signInForSweep(server, browser, owner);
  const parts = openedParts(suite.patientId);
  const { probes, problems } = await sweepOpenedParts(browser.context, server, parts, {
    onProblem: (found) => found.forEach((problem) => console.log(problem)),
  });
  console.log(`swept ${parts.length} opened parts, ${probes} failed reads`);
  assert.ok(probes > parts.length, 'the opened parts made their reads');
  assert.deepEqual(problems, []);
});
