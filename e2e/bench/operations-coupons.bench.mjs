// A 500-coupon batch as the campaign screen writes it: one insert of 500 rows through the
// table API of a real veltrano-server. Five batches into one campaign.
// Run (after building veltrano-server): node e2e/bench/operations-coupons.bench.mjs
import { randomInt } from 'node:crypto';

import { startServer } from '../harness/server.mjs';
import { api, createOwner } from '../tests/fixtures.mjs';

const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789';
const code = () => `BENCH-${Array.from({ length: 5 }, () => ALPHABET[randomInt(36)]).join('')}`;

const server = await startServer();
try {
  const owner = await createOwner(server);
  const [campaign] = await api(server, 'POST', '/rest/v1/offer_campaigns?select=id', {
    token: owner.token,
    prefer: 'return=representation',
    body: { clinic_id: owner.clinicId, name: 'Bench', is_active: true },
  });
  const taken = new Set();
  for (let run = 1; run <= 5; run += 1) {
    const rows = [];
    while (rows.length < 500) {
      const c = code();
      if (taken.has(c)) continue;
      taken.add(c);
      rows.push({ clinic_id: owner.clinicId, campaign_id: campaign.id, code: c });
    }
    const started = performance.now();
    await api(server, 'POST', '/rest/v1/privilege_coupons', { token: owner.token, body: rows });
    console.log(`batch ${run}: 500 coupons in ${(performance.now() - started).toFixed(1)} ms`);
  }
} finally {
  await server.stop();
}
