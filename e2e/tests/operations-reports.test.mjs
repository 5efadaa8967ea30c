// A report is generated, listed, downloaded and counted.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import { openAs, rows, screenshots } from '../support/operations.mjs';
import { createOwner, eventually } from './fixtures.mjs';

let server;
let browser;
let owner;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  owner = await createOwner(server);
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

test('a generated report is listed, downloaded and counted', async () => {
  const page = await openAs(server, browser, owner.email, '/reports');
  await screenshots(page, 'reports');
  await page.getByRole('button', { name: /Lab Orders/ }).click();
  const dialog = page.getByRole('dialog', { name: 'Lab Orders' });
  await dialog.getByRole('button', { name: 'This month' }).click();
  await dialog.getByRole('button', { name: 'Generate Report' }).click();
  await page.getByText('Report generated successfully.').waitFor();
  await page.getByRole('cell', { name: 'Lab Orders' }).waitFor();

  const [report] = await rows(
    server,
    owner,
    'generated_reports?select=id,storage_path,download_count',
  );
  assert.equal(report.download_count, 0);
  const file = await fetch(`${server.url}/storage/v1/object/public/reports/${report.storage_path}`);
  assert.equal(file.status, 200);
  assert.match(await file.text(), /^"Lab","Orders"/);

  const opened = page.context().waitForEvent('page');
  await page.getByRole('button', { name: 'Download' }).click();
  await opened;
  await page.getByTestId('download-count').filter({ hasText: '1' }).waitFor();
  await eventually(async () => {
    const [again] = await rows(server, owner, 'generated_reports?select=download_count');
    return again.download_count === 1;
  }, 'the download to be counted');
});
