import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';

let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

test('the client loads at the root and at a deep link', async () => {
  for (const route of ['/', '/patients/123']) {
    const page = await browser.newPage();
    const res = await page.goto(server.url + route);
    assert.equal(res.status(), 200, route);
    // Pages load their code on demand: wait past the loading spinner for drawn text.
    await page.waitForFunction(() => document.getElementById('root')?.innerText.trim(), null, {
      timeout: 10000,
    });
    assert.ok((await page.locator('#root').innerText()).length > 0, `${route} renders the app`);
    await page.close();
  }
});

test('a missing script answers 404, never the entry page', async () => {
  const res = await fetch(`${server.url}/assets/does-not-exist.js`);
  assert.equal(res.status, 404);
  assert.notEqual(res.headers.get('content-type'), 'text/html; charset=utf-8');
});
