// Helpers of the finance browser test and benchmark: a front-desk account that may bill, and
// print frames kept instead of printed.
import { createReceptionist, RECEPTIONIST_PRESET } from '../tests/fixtures.mjs';

/**
 * A receptionist at the owner's clinic whose finance rights also cover finalising (edit) and
 * removing payments (delete), as a clinic that lets its front desk run billing gives them.
 */
export function createBillingDesk(server, owner, name = 'Ravi Desk') {
  return createReceptionist(server, owner, {
    name,
    letters: { ...RECEPTIONIST_PRESET, finance: 'RWED' },
    emailPrefix: 'billing',
  });
}

/** Keeps each print frame's whole page in `window.keptPrints` instead of opening the dialog. */
export async function keepPrints(page) {
  await page.addInitScript(() => {
    window.keptPrints = [];
    new MutationObserver((changes) => {
      for (const change of changes) {
        for (const node of change.addedNodes) {
          if (node.localName !== 'iframe' || !node.contentWindow) continue;
          const frameWindow = node.contentWindow;
          frameWindow.print = () => {
            window.keptPrints.push(frameWindow.document.documentElement.outerHTML);
          };
        }
      }
    }).observe(document, { childList: true, subtree: true });
  });
}
