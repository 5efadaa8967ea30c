// The accessibility walk: a page's opened states (dialogs, sheets, popovers, pickers) each
// checked with axe-core in the light and the dark theme, on a laptop and a phone screen.
// With A11Y_SHOTS set to a folder, every state is also saved there as a PNG at three widths,
// for a person to look at; nothing is judged from the pictures.
import { mkdir } from 'node:fs/promises';
import path from 'node:path';

import { axeViolations, describeViolations } from './webperf.mjs';
import { submitSignIn } from '../tests/fixtures.mjs';

export const THEMES = ['light', 'dark'];
const CHECK_SIZES = [
  { width: 1366, height: 768 },
  { width: 390, height: 844 },
];
const SHOT_SIZES = [
  { width: 390, height: 844 },
  { width: 1366, height: 768 },
  { width: 1920, height: 1080 },
];
const shotsDir = process.env.A11Y_SHOTS ?? null;

/**
 * A page in `theme`, signed in as `email` when given (left on the dashboard with the set-up
 * checklist marked as seen), else on no address yet.
 */
export async function themedPage(server, browser, theme, email) {
  const page = await browser.newPage();
  // Staff pages are walked with the phone's install offer put away: it would cover their
  // lower controls. The public walk meets it, checks it and puts it away itself.
  await page.addInitScript(
    ({ t, staff }) => {
      localStorage.setItem('veltrano-theme', t);
      localStorage.setItem('veltrano_setup_autoopened_v1', '1');
      if (staff) localStorage.setItem('veltrano_install_banner_dismissed', '1');
    },
    { t: theme, staff: Boolean(email) },
  );
  if (email) {
    await submitSignIn(server, page, { email });
    await page.waitForURL(`${server.url}/home`);
    await page
      .getByRole('navigation', { name: 'Main' })
      .or(page.getByRole('main'))
      .first()
      .waitFor();
  }
  return page;
}

const slug = (text) =>
  text
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-|-$/g, '');

/**
 * Opens each state on the page and checks it, at each size of the walk; answers one text
 * listing every violation (and every state that did not open), empty when all pass.
 * A state is {name, open(page), sizes?(size)}: `open` starts from any address and leaves the
 * state drawn; `sizes`, when given, picks the screen sizes the state exists at.
 */
export async function walkStates(page, group, theme, states) {
  const problems = [];
  for (const size of shotsDir ? SHOT_SIZES : CHECK_SIZES) {
    await page.setViewportSize(size);
    for (const state of states) {
      if (state.sizes && !state.sizes(size)) continue;
      const where = `${group} › ${state.name} (${theme}, ${size.width}×${size.height})`;
      const shot = async (tail) => {
        if (!shotsDir) return;
        await mkdir(shotsDir, { recursive: true });
        const file = `${slug(group)}--${slug(state.name)}--${theme}-${size.width}${tail}.png`;
        await page.screenshot({ path: path.join(shotsDir, file), fullPage: true });
      };
      try {
        await state.open(page);
      } catch (failure) {
        problems.push(`${where} did not open: ${failure.message.split('\n')[0]}`);
        await shot('-failed');
        continue;
      }
      await shot('');
      const violations = await axeViolations(page);
      if (violations.length) problems.push(`${where}:\n${describeViolations(violations)}`);
    }
  }
  return problems.join('\n\n');
}

/** For `sizes`: states of pages that are drawn only on a wide screen, or only on a phone. */
export const WIDE = (size) => size.width >= 1024;
export const NARROW = (size) => size.width < 1024;

/** Puts the phone's install offer away when it shows. */
export async function closeInstallOffer(page) {
  const offer = page.getByRole('region', { name: 'Install Veltrano' });
  if (await offer.isVisible()) {
    await offer
      .getByRole('button', { name: /close|dismiss|not now/i })
      .first()
      .click();
    await offer.waitFor({ state: 'hidden' });
  }
}

/** A state reached by loading `address` and waiting for `ready`, then doing `then`, if given. */
export function at(server, address, ready, then) {
  return async (page) => {
    await page.goto(server.url + address);
    await ready(page).first().waitFor();
    // The signed-in app draws under its logo splash; axe must see the page, not the splash.
    await page.getByTestId('logo-splash').waitFor({ state: 'detached' });
    if (then) await then(page);
  };
}

/**
 * Walks the states in both themes on fresh pages (signed in as `email` when given) and
 * answers every problem found, as one text.
 */
export async function walkInBothThemes({ server, browser, email }, group, states) {
  const problems = [];
  for (const theme of THEMES) {
    const page = await themedPage(server, browser, theme, email);
    problems.push(await walkStates(page, group, theme, states));
    await page.close();
  }
  return problems.filter(Boolean).join('\n\n');
}
