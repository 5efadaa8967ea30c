// Layouts at common screen widths keep their controls in view and their text whole: the
// appointment popover on a laptop, the patient Overview's chart, coupon tiles, the templates
// editor and its layout chooser, the sign-up picture, the treatment plan on a phone and a
// toast over the prescription sheet.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { themedPage } from '../support/a11yWalk.mjs';
import { seedCasePaper } from '../support/clinical.mjs';
import { bookAppointment, insertPatients, todayKey } from '../support/patients.mjs';
import { seedCouponCampaign, seedDoctorAndProcedure } from '../support/seedClinic.mjs';
import { clinicSuite } from '../support/suite.mjs';
import { addToothProcedure, planRow } from '../support/visitInvoice.mjs';
import { clickSaving } from '../support/visitTools.mjs';

const CHART = Object.fromEntries(
  ['UR3', 'UR5', 'UL4', 'UL8', 'LL2', 'LR8'].map((id, index) => [
    `adult:${id}`,
    { status: index % 2 ? 'planned' : 'decayed', toothLabel: id },
  ]),
);

let patientId;
const suite = clinicSuite({
  setUp: async ({ server, owner }) => {
    await seedDoctorAndProcedure(server, owner);
    const [patient] = await insertPatients(server, owner, [
      { name: 'Kiran Shah', phone: '9123456780' },
    ]);
    patientId = patient.id;
    for (const time of ['09:00', '13:00', '17:30']) {
      await bookAppointment(server, owner, patientId, todayKey(), { time, status: 'pending' });
    }
    await seedCasePaper(server, owner, patientId, { dental_chart: CHART });
    await seedCouponCampaign(server, owner, {
      codes: ['SMILEVIP-7Q2K9XWA', 'SMILEVIP-4M8T1ZQB', 'SMILEVIP-9D3R6YUC'],
    });
  },
});

/** The owner's page at the size, in the light theme. */
async function ownerPage(width, height) {
  const page = await themedPage(suite.server, suite.browser, 'light', suite.owner.email);
  await page.setViewportSize({ width, height });
  return page;
}

const box = (locator) => locator.evaluate((el) => el.getBoundingClientRect().toJSON());
const inside = (inner, outer) =>
  inner.left >= outer.left - 0.5 &&
  inner.right <= outer.right + 0.5 &&
  inner.top >= outer.top - 0.5 &&
  inner.bottom <= outer.bottom + 0.5;
const overlaps = (a, b) =>
  a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
/** Whether the element's text runs past its own box, cut off or hidden behind a scroll. */
const clipped = (locator) =>
  locator.evaluate(
    (el) => el.scrollWidth > el.clientWidth + 1 || el.scrollHeight > el.clientHeight + 1,
  );
const viewportOf = (page) => {
  const { width, height } = page.viewportSize();
  return { left: 0, top: 0, right: width, bottom: height };
};

test('the appointment popover shows all its actions on a 1366 × 768 laptop, with a named doctor choice', async () => {
  const page = await ownerPage(1366, 768);
  await page.goto(`${suite.server.url}/appointment`);
  const blocks = page.getByTestId('appointment-block');
  await blocks.nth(2).waitFor();
  for (let index = 0; index < 3; index += 1) {
    await blocks.nth(index).scrollIntoViewIfNeeded();
    await blocks.nth(index).click();
    const card = page.getByRole('dialog', { name: 'Kiran Shah' });
    await card.getByRole('button', { name: 'Patient file' }).waitFor();
    // The popover places itself once it has measured its content: judge where it settles.
    const outside = async () => {
      const seen = await box(card);
      if (!inside(seen, viewportOf(page))) return `popover ${index} leaves the window`;
      for (const name of ['Edit', 'No show', 'Cancel', 'Book again', 'Patient file']) {
        const button = await box(card.getByRole('button', { name, exact: true }));
        if (!inside(button, seen)) return `"${name}" of popover ${index} lies outside the card`;
      }
      return '';
    };
    let problem = await outside();
    for (let tries = 0; problem && tries < 50; tries += 1) {
      await page.waitForTimeout(100);
      problem = await outside();
    }
    assert.equal(problem, '');
    const choice = card.getByRole('combobox', { name: 'Who is seeing them?' });
    const shown = await choice.evaluate((el) => el.options[el.selectedIndex].text);
    assert.notEqual(shown.trim(), '');
    await card.getByRole('button', { name: 'Close' }).click();
    await card.waitFor({ state: 'detached' });
  }
  await page.close();
});

test('the patient Overview shows the whole compact chart at 1400 px, without a sideways scroll', async () => {
  const page = await ownerPage(1400, 900);
  await page.goto(`${suite.server.url}/patients/${patientId}`);
  const link = page.getByRole('button', { name: 'Open chart →' });
  await link.waitFor();
  const card = page
    .getByRole('heading', { name: 'Dental Chart' })
    .locator('xpath=ancestor::section[1]');
  const cardBox = await box(card);
  const teeth = await card
    .locator('[title]')
    .evaluateAll((els) => els.map((el) => el.getBoundingClientRect().toJSON()));
  assert.ok(teeth.length >= 32, `only ${teeth.length} teeth drawn`);
  for (const tooth of teeth) assert.ok(inside(tooth, cardBox), 'a tooth lies outside the card');
  await page.close();
});

test('coupon tiles at 1280 px show their codes whole', async () => {
  const page = await ownerPage(1280, 800);
  await page.goto(`${suite.server.url}/admin/offers`);
  await page.getByRole('tab', { name: 'Campaigns' }).click();
  await page.getByRole('cell', { name: 'Privilege Card' }).click();
  const tiles = page.getByTestId('coupon-tile');
  await tiles.nth(2).waitFor();
  for (let index = 0; index < 3; index += 1) {
    const code = tiles.nth(index).getByText(/^SMILEVIP-/);
    assert.equal(await clipped(code), false, `code ${index} is cut short`);
    assert.ok(
      inside(await box(code), await box(tiles.nth(index))),
      `code ${index} leaves its tile`,
    );
  }
  await page.close();
});

test('the templates editor keeps the live preview beside its settings at 1366 px', async () => {
  const page = await ownerPage(1366, 768);
  await page.goto(`${suite.server.url}/admin/templates-editor`);
  const heading = page.getByText('Live Preview', { exact: true });
  await heading.waitFor();
  const settings = await box(page.getByText('Primary accent colour').locator('xpath=../..'));
  const preview = await box(heading.locator('xpath=..'));
  assert.ok(preview.left >= settings.right - 1, 'the preview is not beside the settings');
  assert.ok(preview.top < settings.bottom, 'the preview drops below the settings');

  // The chooser's "In use" badge stands clear of every thumbnail.
  await page.getByRole('button', { name: /Change template/ }).click();
  const badge = page.getByText('✓ In use', { exact: true });
  await badge.waitFor();
  const badgeBox = await box(badge);
  const thumbnails = await page
    .locator('[aria-hidden="true"].origin-top-left')
    .evaluateAll((els) => els.map((el) => el.parentElement.getBoundingClientRect().toJSON()));
  assert.ok(thumbnails.length > 1);
  for (const thumbnail of thumbnails)
    assert.ok(!overlaps(badgeBox, thumbnail), 'the badge covers a thumbnail');
  await page.close();
});

test('the sign-up picture is drawn whole beside the form at 1366 × 768', async () => {
  const page = await themedPage(suite.server, suite.browser, 'light');
  await page.setViewportSize({ width: 1366, height: 768 });
  await page.goto(`${suite.server.url}/signup`);
  const picture = page.locator('img[src$="veltrano-hero.png"]');
  await picture.waitFor();
  await picture.evaluate((img) => img.decode());
  const drawn = await picture.evaluate((img) => {
    const rect = img.getBoundingClientRect();
    const fit = getComputedStyle(img).objectFit;
    const scale =
      fit === 'cover'
        ? Math.max(rect.width / img.naturalWidth, rect.height / img.naturalHeight)
        : Math.min(rect.width / img.naturalWidth, rect.height / img.naturalHeight);
    return {
      rect: rect.toJSON(),
      width: img.naturalWidth * scale,
      height: img.naturalHeight * scale,
    };
  });
  assert.ok(
    drawn.width <= drawn.rect.width + 1 && drawn.height <= drawn.rect.height + 1,
    'the picture is cropped',
  );
  assert.ok(inside(drawn.rect, viewportOf(page)), 'the picture leaves the window');
  await page.close();
});

test('on a 390 px phone the treatment plan says it scrolls, and its status, fee and actions scroll into view', async () => {
  const page = await ownerPage(390, 844);
  await page.goto(`${suite.server.url}/patients/${patientId}`);
  await page.getByRole('tab', { name: 'Case Papers' }).click();
  await page.getByRole('button', { name: 'New Case Paper' }).click();
  const workspace = page.getByRole('dialog', { name: /^Visit #/ });
  await workspace.getByText('Clinical Examination').waitFor();
  await addToothProcedure(page, workspace, 16, 'Root', 'Root Canal');
  await page.getByText('Scroll sideways for status, fee and actions').waitFor();
  const table = workspace.getByRole('region', { name: 'Treatment plan table' });
  assert.equal(await table.getAttribute('tabindex'), '0');
  await table.focus();
  const row = planRow(workspace, '16');
  for (const control of [
    row.getByRole('combobox', { name: /^Status of/ }),
    row.getByRole('cell', { name: /4,500/ }).first(),
    row.getByRole('button', { name: 'Edit' }).first(),
  ]) {
    await control.scrollIntoViewIfNeeded();
    const where = await box(control);
    const shown = await box(table);
    assert.ok(
      where.left >= shown.left - 1 && where.right <= shown.right + 1,
      'a column stays out of reach',
    );
    assert.ok(where.left >= 0 && where.right <= 390, 'a column stays off the screen');
  }

  // The case paper's save toast leaves the prescription sheet's header free.
  await clickSaving(page, workspace.getByRole('button', { name: 'Prescription', exact: true }));
  const sheet = page.getByRole('dialog', { name: 'New Prescription' });
  const toast = page.getByText('Clinical records saved successfully!', { exact: true }).last();
  const toastBox = await box(toast.locator('xpath=ancestor::*[@role="status"][1]'));
  for (const control of [
    sheet.getByRole('button', { name: 'Close' }).first(),
    sheet
      .getByRole('button', { name: 'Edit', exact: true })
      .or(sheet.getByRole('tab', { name: 'Edit', exact: true }))
      .first(),
    sheet
      .getByRole('button', { name: 'Preview', exact: true })
      .or(sheet.getByRole('tab', { name: 'Preview', exact: true }))
      .first(),
  ]) {
    assert.ok(!overlaps(toastBox, await box(control)), 'the toast covers the sheet header');
  }
  await page.close();
});
