// The logo splash: it covers a tab's first signed-in page, goes away by itself and leaves the
// page usable, and a later page of the same tab opens without it.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { clinicSuite } from '../support/suite.mjs';
import { signIn, skipSetupOffer } from './fixtures.mjs';

const suite = clinicSuite({ browser: { splash: true } });

test('the splash plays once on a tab and then gives the page back', async () => {
  const page = await signIn(suite.server, suite.browser, suite.owner.email);
  const splash = page.getByTestId('logo-splash');
  await splash.waitFor();
  assert.match(
    await splash.locator('video').getAttribute('src'),
    /\/assets\/video\/veltrano-logo-loading\.webm$/,
  );
  await splash.waitFor({ state: 'detached' });
  await skipSetupOffer(page);
  // A click lands on the page, not on a cover over it.
  await page.getByRole('navigation', { name: 'Main' }).getByRole('button', { name: 'Lab' }).click();
  await page.getByRole('heading', { level: 1, name: 'Lab' }).waitFor();

  await page.goto(`${suite.server.url}/home`);
  await page.getByRole('navigation', { name: 'Main' }).waitFor();
  assert.equal(await splash.count(), 0);
});
