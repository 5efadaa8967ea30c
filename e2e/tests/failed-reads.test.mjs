// Every screen and tab the app routes to says a failed read with Try again, draws no empty
// state or zero for it, writes nothing on its strength, and draws the data once read again.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { appAddresses, sweepFailedReads } from '../support/readSweep.mjs';
import { seedSweepClinic, signInForSweep } from '../support/sweepClinic.mjs';
import { clinicSuite } from '../support/suite.mjs';

const suite = clinicSuite({
  setUp: async ({ server, owner }) => {
    suite.patientId = await seedSweepClinic(server, owner);
  },
});

test('every screen says each failed read with Try again and writes nothing on it', async () => {
  const { server, owner, browser } = suite;
  await signInForSweep(server, browser, owner);
  const addresses = [...appAddresses(), `/patients/${suite.patientId}`];
  const { states, probes, problems } = await sweepFailedReads(browser.context, server, addresses, {
    onProblem: (found) => found.forEach((problem) => console.log(problem)),
  });
  console.log(`swept ${states} states, ${probes} failed reads`);
  assert.ok(probes > addresses.length, 'the screens made their reads');
  assert.deepEqual(problems, []);
});
