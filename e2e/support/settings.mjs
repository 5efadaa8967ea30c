// Helpers of the Control Center's browser tests: stand-ins for the map tiles and the place
// search (unreachable here), the device position, and ways into the Control Center.
import { Buffer } from 'node:buffer';

import { signIn, skipSetupOffer } from '../tests/fixtures.mjs';

/** A 1 by 1 transparent PNG: every map tile. */
const BLANK_TILE = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=',
  'base64',
);

/** The places the place-search stand-in answers for any query. */
export const FIXED_PLACES = [
  { display_name: 'Bright & Care Dental, Bandra West, Mumbai', lat: '19.0596', lon: '72.8295' },
  { display_name: 'Bright Dental Studio, Andheri, Mumbai', lat: '19.1136', lon: '72.8697' },
];

/** Answers tile and place-search requests of every page of the context. */
export async function answerMapRequests(context) {
  await context.route(/tile\.openstreetmap\.org\//, (route) =>
    route.fulfill({ status: 200, contentType: 'image/png', body: BLANK_TILE }),
  );
  await context.route(/nominatim\.openstreetmap\.org\//, (route) =>
    route.fulfill({
      status: 200,
      contentType: 'application/json',
      body: JSON.stringify(FIXED_PLACES),
    }),
  );
}

/** Lets the pages read the device position and puts the device there. */
export async function placeDeviceAt(context, latitude, longitude) {
  await context.grantPermissions(['geolocation']);
  await context.setGeolocation({ latitude, longitude, accuracy: 10 });
}

/**
 * Signs the owner in and opens the Control Center at `path`, with this browser's one
 * automatic opening of the set-up checklist still unused when `freshChecklist` is set.
 */
export async function openControlCenter(
  server,
  browser,
  owner,
  path = '/admin',
  { freshChecklist = false } = {},
) {
  const page = await signIn(server, browser, owner.email);
  await skipSetupOffer(page);
  await page.evaluate((fresh) => {
    if (fresh) localStorage.removeItem('veltrano_setup_autoopened_v1');
    else localStorage.setItem('veltrano_setup_autoopened_v1', '1');
  }, freshChecklist);
  await page.goto(server.url + path);
  await page.getByRole('navigation', { name: 'Control Center' }).waitFor();
  return page;
}

/** Chooses a section in the Control Center's sidebar. */
export async function chooseSection(page, label) {
  await page
    .getByRole('navigation', { name: 'Control Center' })
    .getByRole('button', { name: label, exact: true })
    .click();
}

/** A file for a file input: its name, type and bytes. */
export function fileOf(name, mimeType, bytes) {
  return { name, mimeType, buffer: Buffer.from(bytes) };
}

export const PNG_BYTES = BLANK_TILE;
/** A 1 by 1 icon: an icon directory with one PNG image inside. */
export const ICO_BYTES = Buffer.concat([
  Buffer.from([0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 32, 0]),
  Buffer.from(new Uint32Array([BLANK_TILE.length, 22]).buffer),
  BLANK_TILE,
]);
