// Helpers of the finance browser test and benchmark: a front-desk account that may bill, and
// print frames kept instead of printed.
import { randomUUID } from 'node:crypto';

import { api, PASSWORD, RECEPTIONIST_PRESET } from '../tests/fixtures.mjs';

const flags = (letters) => ({
  can_read: letters.includes('R'),
  can_write: letters.includes('W'),
  can_edit: letters.includes('E'),
  can_delete: letters.includes('D'),
});

/**
 * A receptionist at the owner's clinic whose finance rights also cover finalising (edit) and
 * removing payments (delete), as a clinic that lets its front desk run billing gives them.
 */
export async function createBillingDesk(server, owner, name = 'Ravi Desk') {
  const email = `billing-${randomUUID().slice(0, 8)}@clinic.test`;
  const letters = { ...RECEPTIONIST_PRESET, finance: 'RWED' };
  await api(server, 'POST', '/functions/v1/manage-staff', {
    token: owner.token,
    body: {
      action: 'create-staff-account',
      email,
      password: PASSWORD,
      name,
      role: 'receptionist',
      username: null,
      phone: null,
      signature_url: null,
      permissions: Object.fromEntries(
        Object.entries(letters).map(([module, value]) => [module, flags(value)]),
      ),
    },
  });
  return { email };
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
