// The templates editor against the real server: an accent and a layout saved survive a reload,
// a save leaves the columns Clinic Details owns as they are now, and the test print prints.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import { capturePrints } from '../support/documents.mjs';
import { api, createOwner, signIn, skipSetupOffer } from './fixtures.mjs';

let server;
let browser;
let owner;
let page;

async function settingsRow() {
  const [row] = await api(
    server,
    'GET',
    `/rest/v1/clinic_settings?id=eq.${owner.settingsId}&select=accent_color,invoice_layout,tagline`,
    { token: owner.token },
  );
  return row;
}

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  await capturePrints(browser.context);
  owner = await createOwner(server, {
    clinicName: 'Smile Dental',
    settings: { phone: '919876543210', tagline: 'Gentle care' },
  });
  page = await signIn(server, browser, owner.email);
  await skipSetupOffer(page);
  await page.setViewportSize({ width: 1280, height: 900 });
  // The set-up checklist opens by itself once per browser; it has been seen.
  await page.evaluate(() => localStorage.setItem('veltrano_setup_autoopened_v1', '1'));
  await page.goto(`${server.url}/admin/templates-editor`);
  await page.getByText('Live Preview').waitFor();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

describe('templates editor', () => {
  it('keeps a saved accent and layout across a reload, and no newer Clinic Details value is undone', async () => {
    await page.getByLabel('Primary accent colour').fill('#0e7490');
    // Clinic Details changes the tagline while the editor is open.
    await api(server, 'PATCH', `/rest/v1/clinic_settings?id=eq.${owner.settingsId}`, {
      token: owner.token,
      body: { tagline: 'Newer tagline' },
    });
    await page.getByRole('button', { name: 'Save Changes' }).click();
    await page.getByText('Template saved successfully.').waitFor();

    await page.getByRole('button', { name: /Change template \(4 available\)/ }).click();
    const chooser = page.getByRole('dialog', { name: 'Choose a layout' });
    const bold = chooser.locator('div.flex-col', { hasText: 'Oversized title' });
    await bold.getByRole('button', { name: 'Use this' }).click();
    await chooser.waitFor({ state: 'detached' });
    assert.deepEqual(await settingsRow(), {
      accent_color: '#0e7490',
      invoice_layout: 'bold',
      tagline: 'Newer tagline',
    });

    await page.reload();
    await page.getByText('Live Preview').waitFor();
    assert.equal(await page.getByLabel('Primary accent colour').inputValue(), '#0e7490');
    await page.getByRole('button', { name: /Bold\s*Change template/ }).waitFor();
    const sheet = page.locator('.clinic-paper-preview');
    assert.match(await sheet.getAttribute('class'), /invoice-bold/);
    assert.match(await sheet.getAttribute('style'), /#0e7490/);
  });

  it('saves, then prints only the sample sheet for the test print', async () => {
    await page.getByRole('tab', { name: 'Prescriptions' }).click();
    await page.getByRole('button', { name: 'Test Prescription' }).click();
    await page.getByText('Template saved successfully.').waitFor();
    await page.waitForFunction(() => window.__pagePrints === 1);
    assert.equal(await page.locator('.print-only .clinic-paper').count(), 1);
    const printedText = await page.locator('.print-only').textContent();
    assert.match(printedText, /Amoxicillin 500mg/);
  });
});
