// The security page: the recovery phone and the master password, each confirmed by the
// WhatsApp code that the backend's stand-in provider logs. Chromium against a real server.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import {
  api,
  createOwner,
  nextWhatsappCode,
  skipSetupChecklist,
  submitSignIn,
} from './fixtures.mjs';

const RECOVERY_PHONE = '9812345678';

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

test('the owner verifies a recovery phone and sets the master password by WhatsApp code', async () => {
  const owner = await createOwner(server, { settings: { phone: '919800000001' } });
  const page = await browser.newPage();
  await submitSignIn(server, page, { email: owner.email });
  await page.waitForURL(`${server.url}/home`);
  await skipSetupChecklist(page);
  await page.goto(`${server.url}/admin/security/activity`);
  await page.getByRole('heading', { name: 'Security', exact: true }).waitFor();

  const masterCard = page.getByRole('region', { name: 'Master password' });
  await masterCard.getByText('No master password is set up yet.').waitFor();
  assert.ok(await masterCard.getByRole('button', { name: 'Set password' }).isDisabled());

  const number = `91${RECOVERY_PHONE}`;
  const phoneCard = page.getByRole('region', { name: 'Phone' });
  await phoneCard.getByRole('button', { name: /Not set/ }).click();
  await phoneCard.getByLabel('Recovery phone').fill(`+91 ${RECOVERY_PHONE}`);
  assert.equal(await phoneCard.getByLabel('Recovery phone').inputValue(), '9198123456');
  await phoneCard.getByLabel('Recovery phone').fill(RECOVERY_PHONE);
  await phoneCard.getByRole('button', { name: 'Send code' }).click();
  await page.getByText('Verification code sent on WhatsApp.').waitFor();
  const phoneCode = await nextWhatsappCode(server, number, 0);
  const phoneCodeSentAt = Date.now();
  await page.getByRole('region', { name: 'Phone' }).getByLabel('Phone code').fill(phoneCode);
  await page.getByRole('region', { name: 'Phone' }).getByRole('button', { name: 'Verify' }).click();
  await page.getByText('Phone verified and saved.').waitFor();
  await page
    .getByRole('region', { name: 'Phone' })
    .getByText('Verified', { exact: true })
    .waitFor();

  await page
    .getByRole('region', { name: 'Master password' })
    .getByRole('button', { name: 'Set password' })
    .click();
  const dialog = page.getByRole('dialog', { name: 'Set the master password' });
  await dialog
    .getByText(`We will send a code on WhatsApp to ${RECOVERY_PHONE}.`, { exact: false })
    .waitFor();
  // The provider sends one code a minute to a number; the recovery phone just had one.
  await new Promise((r) => setTimeout(r, Math.max(0, phoneCodeSentAt + 61_000 - Date.now())));
  await dialog.getByRole('button', { name: 'Send code' }).click();
  await page.getByText('Code sent on WhatsApp.', { exact: true }).waitFor();
  const masterCode = await nextWhatsappCode(server, number, 1);
  await dialog.getByLabel('WhatsApp code').fill(masterCode);
  await dialog.getByLabel('New 6-digit code').fill('482913');
  await dialog.getByLabel('Confirm').fill('482913');
  await dialog.getByRole('button', { name: 'Save password' }).click();
  await page.getByText('Master password updated.').waitFor();
  await page
    .getByRole('region', { name: 'Master password' })
    .getByText('Custom password set')
    .waitFor();

  const [row] = await api(
    server,
    'GET',
    '/rest/v1/clinic_settings?select=id,recovery_phone,recovery_phone_verified',
    {
      token: owner.token,
    },
  );
  assert.deepEqual([row.recovery_phone, row.recovery_phone_verified], [RECOVERY_PHONE, true]);
  const checks = await Promise.all(
    ['482913', '000000'].map((password) =>
      api(server, 'POST', '/rest/v1/rpc/verify_master_password', {
        token: owner.token,
        body: { p_settings_id: row.id, p_password: password },
      }),
    ),
  );
  assert.deepEqual(checks, [true, false]);
  await page.close();
});
