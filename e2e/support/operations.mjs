// What the operations browser tests share: a signed-in page on one of the app's addresses,
// screenshots in both themes and widths, and rows read back through the backend.
import { api, signIn, skipSetupChecklist, skipSetupOffer } from '../tests/fixtures.mjs';

/** A page signed in as the owner, past the set-up offer, on `path`. */
export async function openAs(server, browser, email, path) {
  const page = await signIn(server, browser, email);
  await skipSetupOffer(page);
  await skipSetupChecklist(page);
  await page.goto(server.url + path);
  return page;
}

/** The owner's rows of a table, read through the backend's table API. */
export function rows(server, owner, tableAndQuery) {
  return api(server, 'GET', `/rest/v1/${tableAndQuery}`, { token: owner.token });
}

/**
 * Saves PNGs of the page in light and dark theme at phone and desktop widths under /tmp,
 * when OPERATIONS_SCREENSHOTS is set (for looking at the pages, not for judging them).
 */
export async function screenshots(page, name) {
  if (!process.env.OPERATIONS_SCREENSHOTS) return;
  for (const theme of ['light', 'dark']) {
    await page.evaluate((t) => localStorage.setItem('veltrano-theme', t), theme);
    await page.reload();
    await page.waitForLoadState('networkidle');
    for (const width of [390, 1280]) {
      await page.setViewportSize({ width, height: 900 });
      await page.screenshot({ path: `/tmp/ops-${name}-${theme}-${width}.png`, fullPage: true });
    }
  }
  await page.evaluate(() => localStorage.setItem('veltrano-theme', 'light'));
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.reload();
}
