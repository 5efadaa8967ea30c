// The consent path against the real server: staff add ready-made forms, edit one and send it
// to a patient; a signed-out phone-sized window signs it with the mouse; the clinic lists,
// prints and exports the form as signed, whatever the template says later.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { downloadedText, launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import {
  capturePrints,
  createLink,
  createTemplate,
  drawSignature,
  printedCount,
  printedPage,
} from '../support/documents.mjs';
import { answerChatPages, chatAddressOpenedBy, whatsappMessages } from '../support/whatsapp.mjs';
import { api, createOwner, createPatient, signIn, skipSetupOffer } from './fixtures.mjs';

const SIGNED_WORDING = 'The tooth is taken out gently, as agreed on signing day.';
const LATER_WORDING = 'Wording changed after the patient signed.';

let server;
let staffBrowser;
let patientBrowser;
let owner;
let staff;
let link;

async function editTemplate(name, content) {
  const row = staff.getByRole('row', { name: new RegExp(name) });
  await row.getByRole('button', { name: 'Edit' }).click();
  const sheet = staff.getByRole('dialog', { name: 'Edit Template' });
  await sheet.getByLabel('Form Content').fill(content);
  await sheet.getByRole('button', { name: 'Update Template' }).click();
  // The sheet closes only on success; an earlier edit's toast may still be on screen beside this one.
  await sheet.waitFor({ state: 'detached' });
  await staff.getByText('Template updated.').last().waitFor();
}

async function openSendSheet(name) {
  await staff.getByRole('tab', { name: 'Consent Forms' }).click();
  const row = staff.getByRole('row', { name: new RegExp(name) });
  await row.getByRole('button', { name: 'Send Link' }).click();
  return staff.getByRole('dialog', { name: 'Send Consent' });
}

before(async () => {
  server = await startServer();
  staffBrowser = await launchBrowser();
  patientBrowser = await launchBrowser();
  await capturePrints(staffBrowser.context);
  await capturePrints(patientBrowser.context);
  await staffBrowser.context.grantPermissions(['clipboard-read', 'clipboard-write'], {
    origin: server.url,
  });
  owner = await createOwner(server, {
    clinicName: 'Smile Dental',
    settings: { phone: '919876543210', address: '12 MG Road', accent_color: '#0e7490' },
  });
  await createPatient(server, owner, 'Kavya (Iyer), 100%', '9123456780');
  await createPatient(server, owner, 'Kavya Menon', '9000000001');
  staff = await signIn(server, staffBrowser, owner.email);
  await skipSetupOffer(staff);
  await staff.goto(`${server.url}/paperwork`);
});

after(async () => {
  await staffBrowser?.close();
  await patientBrowser?.close();
  await server?.stop();
});

describe('consent paperwork', () => {
  it('adds the ready-made forms once, and then has none left to add', async () => {
    await staff.getByText('No templates yet — try "Ready-made forms" to get started.').waitFor();
    await staff.getByRole('button', { name: 'Ready-made forms' }).click();
    const dialog = staff.getByRole('dialog', { name: 'Start from a ready-made form' });
    await dialog.getByText('8 selected').waitFor();
    await dialog.getByRole('button', { name: 'Add 8 to my forms' }).click();
    await staff.getByText('8 templates added.').waitFor();
    await staff.getByRole('row', { name: /Clinical photographs/ }).waitFor();
    await staff.getByRole('button', { name: 'Ready-made forms' }).click();
    await dialog.getByText('All ready-made forms have been added.').waitFor();
    await dialog.getByRole('button', { name: 'Close' }).click();
  });

  it('edits a form and makes a link for a patient found by a literal search', async () => {
    await editTemplate('Tooth extraction', `<h3>The procedure</h3><p>${SIGNED_WORDING}</p>`);
    const sheet = await openSendSheet('Tooth extraction');
    await sheet.getByPlaceholder('Search patient by name or phone...').fill('(iyer), 100%');
    const result = sheet.getByRole('button', { name: /Kavya \(Iyer\), 100%/ });
    await result.waitFor();
    assert.equal(await sheet.getByRole('button', { name: /Kavya Menon/ }).count(), 0);
    await result.click();
    await sheet.getByText('Link Ready').waitFor();
    link = await sheet.locator('code').textContent();
    assert.match(link, new RegExp(`^${server.url}/consent/[0-9a-f]{32}$`));
    await sheet.getByRole('button', { name: 'Copy link' }).click();
    await sheet.getByText('Copied to clipboard.').waitFor();
    assert.equal(await staff.evaluate(() => navigator.clipboard.readText()), link);

    await sheet.getByRole('button', { name: 'Dispatch via WhatsApp' }).click();
    await staff.getByText('Consent link sent via WhatsApp.').waitFor();
    const [sent] = await whatsappMessages(server, 'consent_form_notification');
    assert.equal(sent.variables.consent_form_link, link);
    assert.equal(sent.variables.clinic_name, 'Smile Dental');
    await staff.getByRole('complementary').getByText('Awaiting signature').waitFor();
  });

  it('opens the click-to-chat window when the clinic has switched the message off', async () => {
    await api(server, 'POST', '/rest/v1/notification_preferences', {
      token: owner.token,
      body: {
        clinic_id: owner.clinicId,
        event_key: 'consent_form_notification',
        whatsapp_enabled: false,
        email_enabled: false,
      },
    });
    const sheet = await openSendSheet('Local anaesthetic');
    await sheet.getByPlaceholder('Search patient by name or phone...').fill('9123456780');
    await sheet.getByRole('button', { name: /Kavya \(Iyer\)/ }).click();
    await sheet.getByText('Link Ready').waitFor();
    await answerChatPages(staffBrowser.context);
    const url = await chatAddressOpenedBy(
      staffBrowser.context,
      sheet.getByRole('button', { name: 'Dispatch via WhatsApp' }),
    );
    assert.equal(url.pathname, '/919123456780');
    assert.match(
      url.searchParams.get('text'),
      /^Hi Kavya \(Iyer\), 100%, please review and sign this form: Local anaesthetic\n/,
    );
    await staff.getByText('Opening WhatsApp to send the consent link.').waitFor();
  });

  it('lets a signed-out phone sign with the mouse, and the open Signed tab shows it', async () => {
    await staff.keyboard.press('Escape');
    await staff.getByRole('dialog', { name: 'Send Consent' }).waitFor({ state: 'detached' });
    await staff.getByRole('tab', { name: 'Signed' }).click();
    await staff.getByText('No signed consent forms yet.').waitFor();
    const phone = await patientBrowser.newPage();
    await phone.setViewportSize({ width: 390, height: 844 });
    await phone.goto(link);
    await phone.getByRole('heading', { name: 'Tooth extraction' }).waitFor();
    await phone.getByText(SIGNED_WORDING).waitFor();
    assert.equal(await phone.getByPlaceholder('Full name').inputValue(), 'Kavya (Iyer), 100%');
    await phone.getByRole('button', { name: 'Sign & Submit' }).click();
    await phone.getByText('Please sign in the box above.').waitFor();
    await drawSignature(phone);
    await phone.getByRole('button', { name: 'Sign & Submit' }).click();
    await phone.getByText('Please confirm you have read and understood this form.').waitFor();
    await phone.getByLabel('I have read and understood this form and consent to proceed.').check();
    await phone.getByRole('button', { name: 'Sign & Submit' }).click();
    await phone.getByRole('heading', { name: 'Already signed' }).waitFor();
    // The signing is told on the change channel: the open tab shows it with no reload.
    await staff.getByRole('row', { name: /Kavya \(Iyer\), 100%/ }).waitFor({ timeout: 3_000 });
    await phone.getByRole('img', { name: 'Signature' }).waitFor();
    await phone.getByRole('button', { name: 'Print / Save as PDF' }).click();
    const printed = await printedPage(phone, 1);
    assert.match(printed, /Kavya \(Iyer\), 100%/);
    assert.match(printed, /Electronically signed on /);
    assert.match(printed, /#0e7490/);
    await phone.close();
    await staff.getByRole('tab', { name: 'Consent Forms' }).click();
  });

  it('lists, prints and exports the form as signed after the template changes', async () => {
    await editTemplate('Tooth extraction', `<p>${LATER_WORDING}</p>`);
    await staff.getByRole('tab', { name: 'Signed' }).click();
    const row = staff.getByRole('row', { name: /Kavya \(Iyer\), 100%/ });
    await row.getByRole('cell', { name: 'Tooth extraction' }).waitFor();
    const before = await printedCount(staff);
    await row.getByRole('button', { name: 'Download' }).click();
    const printed = await printedPage(staff, before + 1);
    assert.ok(printed.includes(SIGNED_WORDING), 'the signed wording is printed');
    assert.ok(!printed.includes(LATER_WORDING), 'the later wording is not');
    assert.match(printed, /src="data:image\/png;base64,/);

    const download = staff.waitForEvent('download');
    await staff.getByRole('button', { name: 'Export' }).click();
    const file = await download;
    assert.equal(file.suggestedFilename(), 'signed-forms.csv');
    const csv = await downloadedText(file);
    const [header, first, ...rest] = csv.split('\n');
    assert.equal(header, '"Patient","Document","Signed at"');
    assert.match(first, /^"Kavya \(Iyer\), 100%","Tooth extraction","\d{4}-\d{2}-\d{2}T/);
    assert.equal(rest.length, 0);
  });

  it('shows the expired view for a link past its time', async () => {
    const templateId = await createTemplate(server, owner, 'Old form', '<p>Old</p>');
    const token = await createLink(server, owner, templateId, {
      expires_at: new Date(Date.now() - 60_000).toISOString(),
    });
    const phone = await patientBrowser.newPage();
    await phone.setViewportSize({ width: 390, height: 844 });
    await phone.goto(`${server.url}/consent/${token}`);
    await phone.getByText('This link has expired').waitFor();
    await phone.getByText('Please contact the clinic and ask them to send a new link.').waitFor();
    assert.equal(await phone.getByRole('button', { name: 'Sign & Submit' }).count(), 0);
    await phone.goto(`${server.url}/consent/${'0'.repeat(32)}`);
    await phone
      .getByText('This consent link is no longer active. Please contact the clinic directly.')
      .waitFor();
    await phone.close();
  });

  it('withdraws a waiting link when its form is deleted, for staff and for the signer', async () => {
    const templateId = await createTemplate(server, owner, 'Whitening trial', '<p>Trial</p>');
    const token = await createLink(server, owner, templateId);
    const phone = await patientBrowser.newPage();
    await phone.setViewportSize({ width: 390, height: 844 });
    await phone.goto(`${server.url}/consent/${token}`);
    await phone.getByRole('button', { name: 'Sign & Submit' }).waitFor();

    await staff.reload();
    await staff.getByRole('tab', { name: 'Consent Forms' }).click();
    const active = staff.locator('aside', { hasText: 'Active Links' });
    await active.getByText('Whitening trial').waitFor();
    const row = staff.getByRole('row', { name: /Whitening trial/ });
    await row.getByRole('button', { name: 'Delete' }).click();
    await staff.getByRole('alertdialog').getByRole('button', { name: 'Delete' }).click();
    await row.waitFor({ state: 'detached' });
    assert.equal(await active.getByText('Whitening trial').count(), 0);
    await staff.getByRole('tab', { name: 'Sent Links' }).click();
    const sent = staff.getByRole('row', { name: /Whitening trial/ });
    await sent.getByText('Withdrawn').waitFor();

    await phone.reload();
    await phone.getByText('This form is no longer available').waitFor();
    assert.equal(await phone.getByRole('button', { name: 'Sign & Submit' }).count(), 0);
    await phone.close();
  });
});
