// Helpers of the documents browser tests and benchmark: print frames captured instead of the
// print dialog, a signature drawn with the mouse, links and templates made through the API.
import { api } from '../tests/fixtures.mjs';

/**
 * Every page of the context keeps each print frame's page in `window.__printed` instead of
 * opening the print dialog, and the whole window's print is counted in `window.__pagePrints`.
 */
export async function capturePrints(context) {
  await context.addInitScript(() => {
    window.__printed = [];
    window.__pagePrints = 0;
    window.print = () => {
      window.__pagePrints += 1;
    };
    const watch = () =>
      new MutationObserver((changes) => {
        for (const change of changes) {
          for (const node of change.addedNodes) {
            if (node.localName !== 'iframe' || !node.contentWindow) continue;
            const frameWindow = node.contentWindow;
            frameWindow.print = () => {
              window.__printed.push(
                `<!DOCTYPE html>${frameWindow.document.documentElement.outerHTML}`,
              );
            };
          }
        }
      }).observe(document.documentElement, { childList: true, subtree: true });
    if (document.documentElement) watch();
    else document.addEventListener('DOMContentLoaded', watch);
  });
}

/** Waits until the page has printed `count` frames; answers the last one's page. */
export async function printedPage(page, count) {
  await page.waitForFunction((n) => window.__printed.length >= n, count, { timeout: 10_000 });
  return page.evaluate(() => window.__printed.at(-1));
}

export async function printedCount(page) {
  return page.evaluate(() => window.__printed.length);
}

/** Draws a zigzag across the signature pad with the mouse. */
export async function drawSignature(page) {
  const pad = page.getByLabel('Signature pad');
  const box = await pad.boundingBox();
  await page.mouse.move(box.x + box.width * 0.1, box.y + box.height * 0.6);
  await page.mouse.down();
  for (let step = 1; step <= 8; step += 1) {
    await page.mouse.move(
      box.x + box.width * (0.1 + step * 0.1),
      box.y + box.height * (step % 2 ? 0.3 : 0.7),
      { steps: 3 },
    );
  }
  await page.mouse.up();
}

/** A consent template of the owner's clinic, made through the API; answers its id. */
export async function createTemplate(server, owner, name, content) {
  const [row] = await api(server, 'POST', '/rest/v1/consent_templates?select=id', {
    token: owner.token,
    prefer: 'return=representation',
    body: { clinic_id: owner.clinicId, name, content, is_active: true },
  });
  return row.id;
}

/** A link of the owner's clinic, made through the API with the given fields; answers its token. */
export async function createLink(server, owner, templateId, fields = {}) {
  const token = crypto.randomUUID().replace(/-/g, '');
  await api(server, 'POST', '/rest/v1/consent_links', {
    token: owner.token,
    body: {
      clinic_id: owner.clinicId,
      template_id: templateId,
      patient_id: null,
      token,
      status: 'pending',
      expires_at: new Date(Date.now() + 5 * 60_000).toISOString(),
      ...fields,
    },
  });
  return token;
}
