// Helpers of the printing browser test and benchmark: the test-only page built beside a copy
// of the client, PDFs printed over the DevTools protocol and read back with poppler-utils,
// and a small PNG for signatures.
import { execFile } from 'node:child_process';
import { cp, mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { deflateSync } from 'node:zlib';

const run = promisify(execFile);
const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

/**
 * A folder holding the built client (VELTRANO_E2E_WEB or web/dist) and, beside it, the
 * test-only page at /printing-test.html. Call `remove()` when done.
 */
export async function buildPrintingSite() {
  const { build } = await import('vite');
  const { default: react } = await import('@vitejs/plugin-react');
  const folder = await mkdtemp(path.join(tmpdir(), 'veltrano-printing-site-'));
  await cp(process.env.VELTRANO_E2E_WEB ?? path.join(repo, 'web/dist'), folder, {
    recursive: true,
  });
  await build({
    configFile: false,
    root: path.join(repo, 'e2e/printing-page'),
    envDir: path.join(repo, 'web'),
    logLevel: 'error',
    plugins: [react()],
    build: {
      outDir: folder,
      emptyOutDir: false,
      assetsDir: 'printing-test-assets',
      rolldownOptions: { input: path.join(repo, 'e2e/printing-page/printing-test.html') },
    },
  });
  return { folder, remove: () => rm(folder, { recursive: true, force: true }) };
}

/** Opens the test page signed in as the account. */
export async function openPrintingPage(server, browser, email, password) {
  const page = await browser.newPage();
  await page.goto(`${server.url}/printing-test.html`);
  await page.waitForSelector('body[data-ready="true"]');
  const failure = await page.evaluate(
    ([e, p]) => window.printingTest.signIn(e, p),
    [email, password],
  );
  if (failure) throw new Error(`sign-in failed: ${failure}`);
  return page;
}

/** Waits until the page's print frames have handed over `count` pages; answers the last. */
export async function printedPage(page, count) {
  await page.waitForFunction((n) => window.printingTest.printed.length >= n, count, {
    timeout: 10_000,
  });
  return page.evaluate(() => window.printingTest.printed.at(-1));
}

/** Prints the page text to an A4 PDF (as the print dialog would) and answers its path. */
export async function printToPdf(browser, html, pdfPath) {
  const page = await browser.newPage();
  try {
    await page.setContent(html, { waitUntil: 'load' });
    await page.pdf({ path: pdfPath, preferCSSPageSize: true, printBackground: true });
  } finally {
    await page.close();
  }
  return pdfPath;
}

/** Pages and page size of a PDF, by pdfinfo. */
export async function pdfInfo(pdfPath) {
  const { stdout } = await run('pdfinfo', [pdfPath]);
  const pages = Number(/^Pages:\s+(\d+)/m.exec(stdout)?.[1]);
  const size = /^Page size:\s+([\d.]+) x ([\d.]+) pts/m.exec(stdout);
  return { pages, width: Number(size?.[1]), height: Number(size?.[2]) };
}

/**
 * The text of a PDF by pdftotext, page by page: laid out as on the paper, or with `layout`
 * false in reading order (a wrapped value then stays together).
 */
export async function pdfPages(pdfPath, { layout = true } = {}) {
  const args = layout ? ['-layout', pdfPath, '-'] : [pdfPath, '-'];
  const { stdout } = await run('pdftotext', args, { maxBuffer: 64 << 20 });
  return stdout.split('\f').filter((text, i, all) => i < all.length - 1 || text.trim());
}

/** Page 1 of a PDF as RGB pixels, by pdftoppm at `dpi`. */
export async function pdfFirstPagePixels(pdfPath, dpi = 150) {
  const base = pdfPath.replace(/\.pdf$/, '');
  await run('pdftoppm', ['-r', String(dpi), '-f', '1', '-l', '1', '-singlefile', pdfPath, base]);
  const data = await readFile(`${base}.ppm`);
  const header = /^P6\s+(\d+)\s+(\d+)\s+(\d+)\s/.exec(data.subarray(0, 64).toString('latin1'));
  const [width, height] = [Number(header[1]), Number(header[2])];
  const pixels = data.subarray(header[0].length);
  const at = (x, y) => {
    const i = (y * width + x) * 3;
    return [pixels[i], pixels[i + 1], pixels[i + 2]];
  };
  return { width, height, at };
}

/** Whether a pixel is within `tolerance` of the "#rrggbb" colour on every channel. */
export function isColour([r, g, b], hex, tolerance = 24) {
  const want = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
  return (
    Math.abs(r - want[0]) <= tolerance &&
    Math.abs(g - want[1]) <= tolerance &&
    Math.abs(b - want[2]) <= tolerance
  );
}

/**
 * The first pixel row of page 1 that looks like the letterhead rule: dark at 10 % of the
 * width, the accent colour from 30 % to 70 %. Null when there is none.
 */
export function findAccentRule(image, accent) {
  for (let y = 0; y < image.height / 3; y += 1) {
    const dark = image.at(Math.round(image.width * 0.1), y).every((c) => c < 80);
    const accented = [0.3, 0.4, 0.5, 0.6, 0.7].every((share) =>
      isColour(image.at(Math.round(image.width * share), y), accent),
    );
    if (dark && accented) return y;
  }
  return null;
}

let crcTable = null;
function crc32(bytes) {
  crcTable ??= Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  let crc = 0xffffffff;
  for (const byte of bytes) crc = crcTable[(crc ^ byte) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

/** A PNG of one colour, `width` by `height`, with a dark diagonal stroke (a mock signature). */
export function signaturePng(width = 120, height = 40) {
  const raw = Buffer.alloc((width * 3 + 1) * height, 255);
  for (let y = 0; y < height; y += 1) {
    raw[y * (width * 3 + 1)] = 0;
    for (let x = 0; x < width; x += 1) {
      if (Math.abs(Math.round((x * height) / width) - y) <= 1) {
        raw.fill(20, y * (width * 3 + 1) + 1 + x * 3, y * (width * 3 + 1) + 4 + x * 3);
      }
    }
  }
  const chunk = (type, body) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(body.length);
    const typed = Buffer.concat([Buffer.from(type, 'latin1'), body]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(typed));
    return Buffer.concat([length, typed, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([8, 2, 0, 0, 0], 8);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('IDAT', deflateSync(raw)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}
