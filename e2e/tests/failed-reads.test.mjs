// Every screen and tab the app routes to says a failed read with Try again, draws no empty
// state or zero for it, writes nothing on its strength, and draws the data once read again.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { seedCasePaper } from '../support/clinical.mjs';
import { appAddresses, sweepFailedReads } from '../support/readSweep.mjs';
import { seedDoctorAndProcedure } from '../support/seedClinic.mjs';
import { clinicSuite } from '../support/suite.mjs';
import {
  api,
  createPatient,
  createReceptionist,
  seedIssuedInvoices,
  setMasterPassword,
  submitSignIn,
} from './fixtures.mjs';

const suite = clinicSuite({
  setUp: async ({ server, owner }) => {
    const { token, clinicId } = owner;
    // With a master password the dashboard makes no set-up offer over the screen.
    await setMasterPassword(server, owner, '424242');
    await seedDoctorAndProcedure(server, owner);
    await createReceptionist(server, owner);
    const patientId = await createPatient(server, owner, 'Meera Iyer', '9123400101');
    suite.patientId = patientId;
    const today = new Date().toISOString().slice(0, 10);
    await api(server, 'POST', '/rest/v1/appointments', {
      token,
      body: {
        clinic_id: clinicId,
        patient_id: patientId,
        date: today,
        time: '10:30',
        status: 'confirmed',
      },
    });
    const casePaperId = await seedCasePaper(server, owner, patientId, {
      chief_complaints: ['Toothache'],
    });
    await seedIssuedInvoices(server, owner, [
      {
        clinic_id: clinicId,
        patient_id: patientId,
        case_paper_id: casePaperId,
        invoice_number: 'INV-2026-0001',
        total_amount: 6000,
        paid: 2000,
      },
    ]);
    await api(server, 'POST', '/rest/v1/lab_partners', {
      token,
      body: { clinic_id: clinicId, name: 'Smile Lab' },
    });
    await api(server, 'POST', '/rest/v1/inventory_items', {
      token,
      body: { clinic_id: clinicId, name: 'Gloves', kind: 'general', quantity: 40 },
    });
  },
});

test('every screen says each failed read with Try again and writes nothing on it', async () => {
  const { server, owner, browser } = suite;
  // Every page of the sweep is a tab of one user who has seen the splash and unlocked the
  // dashboard in it: neither stands over the screens swept.
  await browser.context.addInitScript(() => {
    sessionStorage.setItem('splash_shown', '1');
    sessionStorage.setItem('master_password_verified', '1');
  });
  const page = await browser.newPage();
  await page.addInitScript(() => {
    localStorage.setItem('veltrano_setup_autoopened_v1', '1');
    localStorage.setItem('veltrano_install_banner_dismissed', '1');
  });
  // Remembered, so every page of the browser opens signed in.
  await submitSignIn(server, page, { email: owner.email, remember: true });
  await page.waitForURL(`${server.url}/home`);
  await page.close();

  const addresses = [...appAddresses(), `/patients/${suite.patientId}`];
  const { states, probes, problems } = await sweepFailedReads(browser.context, server, addresses, {
    onProblem: (found) => found.forEach((problem) => console.log(problem)),
  });
  console.log(`swept ${states} states, ${probes} failed reads`);
  assert.ok(probes > addresses.length, 'the screens made their reads');
  assert.deepEqual(problems, []);
});
