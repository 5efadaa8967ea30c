// Helpers of the staff, attendance, notification and integration browser tests.

import { downloadedText, launchBrowser } from '../harness/browser.mjs';
import { api, skipSetupChecklist } from '../tests/fixtures.mjs';

/** Opens a Control Center address on a signed-in page. */
export async function openAdmin(server, page, route) {
  await skipSetupChecklist(page);
  await page.goto(`${server.url}${route}`);
  await page.getByRole('navigation', { name: 'Control Center' }).waitFor();
}

/** The text of the toast that shows next, waiting for it. */
export async function toastText(page, pattern) {
  const toast = page.getByText(pattern).first();
  await toast.waitFor();
  return toast.innerText();
}

/** A browser of its own, so that a second person signs in beside the first. */
export async function secondBrowser() {
  return launchBrowser();
}

/** The staff row of an account, as its owner reads it. */
export async function staffRowOf(server, owner, email) {
  const rows = await api(
    server,
    'GET',
    `/rest/v1/staff?select=*&email=eq.${encodeURIComponent(email)}`,
    {
      token: owner.token,
    },
  );
  return rows[0];
}

/** Starts a download with `click` and answers the downloaded file's name and text. */
export async function downloaded(page, click) {
  const [download] = await Promise.all([page.waitForEvent('download'), click()]);
  return { name: download.suggestedFilename(), text: await downloadedText(download) };
}
