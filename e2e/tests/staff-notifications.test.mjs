// The owner chooses which WhatsApp messages go out and asks for the clinic's own number.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import { openAdmin, toastText } from '../support/staff.mjs';
import { api, createOwner, signIn } from './fixtures.mjs';

let server;
let browser;
let owner;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  owner = await createOwner(server);
  await api(server, 'PATCH', `/rest/v1/staff?user_id=eq.${owner.userId}`, {
    token: owner.token,
    body: { phone: '9812345678' },
  });
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

test('an event switched off is skipped by its test, an event left on is sent and logged', async () => {
  const page = await signIn(server, browser, owner.email);
  await openAdmin(server, page, '/admin/notifications');
  await page.getByRole('tab', { name: 'Preferences' }).click();
  const invoice = page.getByRole('switch', { name: 'Invoice Sent' });
  await invoice.click();
  assert.equal(await invoice.getAttribute('aria-checked'), 'false');
  await page.getByRole('button', { name: 'Save Preferences' }).click();
  await toastText(page, 'Notification preferences saved.');
  const stored = await api(
    server,
    'GET',
    '/rest/v1/notification_preferences?select=event_key,whatsapp_enabled',
    {
      token: owner.token,
    },
  );
  assert.equal(stored.length, 16);
  assert.deepEqual(
    stored.filter((row) => !row.whatsapp_enabled).map((row) => row.event_key),
    ['invoice_sent'],
  );

  const row = (label) => page.getByRole('row', { name: new RegExp(label) });
  await row('Invoice Sent').getByRole('button', { name: 'Test' }).click();
  await toastText(page, '"Invoice Sent" is disabled in preferences, so the test was skipped.');
  await row('Payment Reminder').getByRole('button', { name: 'Test' }).click();
  await toastText(page, 'Test message for "Payment Reminder" sent to 9812345678.');

  // The switch stays as saved when the section opens again.
  await page.reload();
  await page.getByRole('tab', { name: 'Preferences' }).click();
  await page
    .getByRole('switch', { name: 'Invoice Sent' })
    .and(page.locator('[aria-checked="false"]'))
    .waitFor();
  await page.getByRole('tab', { name: 'Message Logs' }).click();
  await page
    .getByRole('row', { name: /payment_reminder/ })
    .getByText('Sent')
    .waitFor();
  await page.getByRole('tab', { name: 'Overview' }).click();
  // The stand-in sender charges nothing: one message sent, no spend.
  await page.locator('dd', { hasText: /^1$/ }).waitFor();
  await page.locator('dd', { hasText: '₹0.00' }).waitFor();
  await page.close();
});

test('a request for the clinic’s own number shows as received', async () => {
  const page = await signIn(server, browser, owner.email);
  await openAdmin(server, page, '/admin/security/integrations');
  await page.getByRole('button', { name: 'Connect your WhatsApp' }).click();
  const form = page.getByRole('dialog', { name: 'Connect your WhatsApp' });
  await form.getByLabel('WhatsApp Number *').fill('98-765 43210 99');
  assert.equal(await form.getByLabel('WhatsApp Number *').inputValue(), '9876543210');
  await form.getByRole('button', { name: 'Submit' }).click();
  await toastText(page, 'Business name is required.');
  await form.getByLabel('Business Name *').fill('Smile Dental');
  await form.getByRole('button', { name: 'Submit' }).click();
  await page.getByText('Request received').waitFor();
  await page
    .getByText(
      'Veltrano will contact you shortly to finish setting up 919876543210 as your dedicated WhatsApp number.',
    )
    .waitFor();

  const sendOwn = page.getByRole('switch', { name: 'Send WhatsApp manually from my own number' });
  // The switch turns at once; the setting is stored when its save is answered.
  const saved = page.waitForResponse(
    (res) => res.url().includes('/rest/v1/clinic_settings') && res.request().method() === 'PATCH',
  );
  await sendOwn.click();
  await page.getByRole('switch', { checked: true }).waitFor();
  await saved;
  const [settings] = await api(
    server,
    'GET',
    '/rest/v1/clinic_settings?select=whatsapp_send_from_own_number,whatsapp_own_requested',
    {
      token: owner.token,
    },
  );
  assert.deepEqual(settings, { whatsapp_send_from_own_number: true, whatsapp_own_requested: true });
  await page.close();
});
