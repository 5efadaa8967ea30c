import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import { api, createOwner } from '../tests/fixtures.mjs';
import { answerMapRequests, openControlCenter, chooseSection } from './settings.mjs';

const server = await startServer();
const browser = await launchBrowser();
try {
  await answerMapRequests(browser.context);
  const owner = await createOwner(server, { clinicName: 'Bright Dental' });
  await api(server, 'POST', '/rest/v1/procedures', {
    token: owner.token,
    body: [
      { clinic_id: owner.clinicId, name: 'Scaling', price: 800 },
      { clinic_id: owner.clinicId, name: 'Root canal', price: 4500.5 },
    ],
  });
  await api(server, 'POST', '/rest/v1/medication_pricing', {
    token: owner.token,
    body: [
      {
        clinic_id: owner.clinicId,
        name: 'Amoxicillin',
        category: 'Antibiotics',
        dosage: '1-0-1',
        duration: '5 days',
      },
    ],
  });
  await api(server, 'POST', '/rest/v1/diagnosis_list', {
    token: owner.token,
    body: [
      { clinic_id: owner.clinicId, name: 'Caries', category: 'Bacterial & Infectious' },
      { clinic_id: owner.clinicId, name: 'Odd' },
    ],
  });
  const page = await openControlCenter(server, browser, owner, '/admin', { freshChecklist: true });
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.waitForTimeout(1500);
  await page.screenshot({ path: '/tmp/cc-checklist.png' });
  await page.keyboard.press('Escape');
  const done = page.getByRole('button', { name: 'Done', exact: true });
  if (await done.isVisible()) await done.click();
  for (const theme of ['light', 'dark']) {
    await page.evaluate((t) => localStorage.setItem('veltrano-theme', t), theme);
    await page.goto(server.url + '/admin');
    await page.getByRole('heading', { name: 'Clinic Details' }).waitFor();
    await page.waitForTimeout(500);
    await page.screenshot({ path: `/tmp/cc-details-${theme}.png`, fullPage: true });
    await page.getByRole('tab', { name: 'Timings' }).click();
    await page.screenshot({ path: `/tmp/cc-timings-${theme}.png`, fullPage: true });
    await page.getByRole('tab', { name: 'Branches' }).click();
    await page.waitForTimeout(500);
    await page.screenshot({ path: `/tmp/cc-branches-${theme}.png` });
    await page.goto(server.url + '/admin/practice-settings/diagnosis');
    await page.waitForTimeout(800);
    await page.screenshot({ path: `/tmp/cc-diagnosis-${theme}.png` });
    await chooseSection(page, 'Treatments & Pricing');
    await page.waitForTimeout(500);
    await page.screenshot({ path: `/tmp/cc-treatments-${theme}.png` });
    await chooseSection(page, 'Medications');
    await page.waitForTimeout(500);
    await page.screenshot({ path: `/tmp/cc-medications-${theme}.png` });
    await chooseSection(page, 'Staff');
    await page.getByRole('tab', { name: 'Location' }).click();
    await page.waitForTimeout(800);
    await page.screenshot({ path: `/tmp/cc-location-${theme}.png`, fullPage: true });
  }
  await page.setViewportSize({ width: 390, height: 800 });
  await page.goto(server.url + '/admin');
  await page.waitForTimeout(800);
  await page.screenshot({ path: '/tmp/cc-phone.png' });
} catch (e) {
  console.error(e);
  console.error(server.log().slice(-3000));
} finally {
  await browser.close();
  await server.stop();
}
