// The accessibility walk: a page's opened states (dialogs, sheets, popovers, pickers) each
// checked with axe-core in the light and the dark theme, on a laptop and a phone screen.
// With A11Y_SHOTS set to a folder, every state is also saved there as a PNG at three widths,
// for a person to look at; nothing is judged from the pictures.
//
// Each state is opened once, in a browser that keeps the dark theme, and checked as drawn;
// where the app drew it dark, it is checked again with the class "dark" taken off the root
// element, which is all the light theme differs by (the app applies a theme as that one class),
// once the colours' transitions have run. A page the app does not theme (one reached without
// signing in) is drawn the same in both, so one check covers both.
import { mkdir } from 'node:fs/promises';
import path from 'node:path';

import { axeViolations, describeViolations } from './webperf.mjs';
import { submitSignIn } from '../tests/fixtures.mjs';

// The order a themed state is checked in: as opened, then with the class taken off.
const THEMES = ['dark', 'light'];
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
 * Draws the page in the light or the dark theme and waits for the colours' transitions to
 * end: axe must judge the colours a person sees, not ones on their way.
 */
async function drawTheme(page, dark) {
  await page.evaluate(async (on) => {
    document.documentElement.classList.toggle('dark', on);
    // Reading the animations brings the styles up to date, so the transitions have started.
    const transitions = document.getAnimations().filter((a) => a instanceof CSSTransition);
    await Promise.all(transitions.map((t) => t.finished.catch(() => undefined)));
  }, dark);
}

/**
 * Opens each state on the page (which keeps the dark theme) and checks it in both themes, at
 * each size of the walk; answers one text listing every violation (and every state that did
 * not open), empty when all pass.
 * A state is {name, open(page), sizes?(size)}: `open` starts from any address and leaves the
 * state drawn; `sizes`, when given, picks the screen sizes the state exists at.
 */
export async function walkStates(page, group, states) {
  const problems = [];
  for (const size of shotsDir ? SHOT_SIZES : CHECK_SIZES) {
    await page.setViewportSize(size);
    for (const state of states) {
      if (state.sizes && !state.sizes(size)) continue;
      const where = (themes) =>
        `${group} › ${state.name} (${themes}, ${size.width}×${size.height})`;
      const shot = async (theme, tail) => {
        if (!shotsDir) return;
        await mkdir(shotsDir, { recursive: true });
        const file = `${slug(group)}--${slug(state.name)}--${theme}-${size.width}${tail}.png`;
        await page.screenshot({ path: path.join(shotsDir, file), fullPage: true });
      };
      try {
        await state.open(page);
      } catch (failure) {
        problems.push(`${where('dark')} did not open: ${failure.message.split('\n')[0]}`);
        await shot('dark', '-failed');
        continue;
      }
      const themed = await page.evaluate(() => document.documentElement.classList.contains('dark'));
      const themes = themed ? THEMES : ['light and dark'];
      for (const theme of themes) {
        if (themed) await drawTheme(page, theme === 'dark');
        await shot(themed ? theme : 'light', '');
        const violations = await axeViolations(page);
        if (violations.length) problems.push(`${where(theme)}:\n${describeViolations(violations)}`);
      }
      // The next state may open from this one without a reload: it starts as the app drew it.
      if (themed) await drawTheme(page, true);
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
 * Walks the states in both themes on a fresh page (signed in as `email` when given) and
 * answers every problem found, as one text.
 */
export async function walkInBothThemes({ server, browser, email }, group, states) {
  const page = await themedPage(server, browser, 'dark', email);
  const problems = await walkStates(page, group, states);
  await page.close();
  return problems;
}
