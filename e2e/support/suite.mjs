// The clinic one browser-test file works in: its own server, browser and owner, made before
// the file's tests and stopped after them, so files run side by side without sharing a server.
import { after, before } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import { createOwner } from '../tests/fixtures.mjs';

/**
 * Registers the file's `before` and `after` hooks and answers an object whose `server`,
 * `browser` and `owner` are filled in by `before`. `owner` holds the options of
 * `createOwner`, `browser` those of `launchBrowser`; `setUp` gets the filled object and seeds
 * what the file's tests share. It runs in the same hook because Node 20 starts a file's
 * top-level `before` hooks side by side.
 */
export function clinicSuite({ owner: ownerOptions, browser: browserOptions, setUp } = {}) {
  const suite = { server: undefined, browser: undefined, owner: undefined };
  before(async () => {
    suite.server = await startServer();
    // A profile on disk, as a clinic's browser has: the failed-read sweep's patient file draws
    // other empty lines on a profile held in memory, so these files keep a Chromium of their own.
    suite.browser = await launchBrowser({ persistent: true, ...browserOptions });
    suite.owner = await createOwner(suite.server, ownerOptions);
    await setUp?.(suite);
  });
  after(async () => {
    await suite.browser?.close();
    await suite.server?.stop();
  });
  return suite;
}
