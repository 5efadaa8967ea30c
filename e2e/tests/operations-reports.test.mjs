// A report is generated, listed, downloaded and counted.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { ANON_KEY } from '../harness/server.mjs';
import { openAs, rows, screenshots } from '../support/operations.mjs';
import { clinicSuite } from '../support/suite.mjs';
import { eventually } from './fixtures.mjs';

const suite = clinicSuite();

test('a generated report is listed, downloaded and counted', async () => {
  const page = await openAs(suite.server, suite.browser, suite.owner.email, '/reports');
  await screenshots(page, 'reports');
  await page.getByRole('button', { name: /Lab Orders/ }).click();
  const dialog = page.getByRole('dialog', { name: 'Lab Orders' });
  await dialog.getByRole('button', { name: 'This month' }).click();
  await dialog.getByRole('button', { name: 'Generate Report' }).click();
  await page.getByText('Report generated successfully.').waitFor();
  await page.getByRole('cell', { name: 'Lab Orders' }).waitFor();

  const [report] = await rows(
    suite.server,
    suite.owner,
    'generated_reports?select=id,storage_path,download_count',
  );
  assert.equal(report.download_count, 0);
  // Report files hold patients' names: no public address, only the signed-in reader's.
  const unsigned = await fetch(
    `${suite.server.url}/storage/v1/object/public/reports/${report.storage_path}`,
  );
  assert.equal(unsigned.status, 403);
  const file = await fetch(
    `${suite.server.url}/storage/v1/object/authenticated/reports/${report.storage_path}`,
    { headers: { apikey: ANON_KEY, Authorization: `Bearer ${suite.owner.token}` } },
  );
  assert.equal(file.status, 200);
  assert.match(await file.text(), /^"Lab","Orders"/);

  const opened = page.context().waitForEvent('page');
  await page.getByRole('button', { name: 'Download' }).click();
  await opened;
  await page.getByTestId('download-count').filter({ hasText: '1' }).waitFor();
  await eventually(async () => {
    const [again] = await rows(
      suite.server,
      suite.owner,
      'generated_reports?select=download_count',
    );
    return again.download_count === 1;
  }, 'the download to be counted');
});
