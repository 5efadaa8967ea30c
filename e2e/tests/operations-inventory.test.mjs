// Two browsers use one stock item at the same moment: both uses count and both are logged.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { startServer } from '../harness/server.mjs';
import { openAs, rows, screenshots } from '../support/operations.mjs';
import { api, createOwner } from './fixtures.mjs';

let server;
let first;
let second;
let owner;

before(async () => {
  server = await startServer();
  first = await launchBrowser();
  second = await launchBrowser();
  owner = await createOwner(server);
});

after(async () => {
  await first?.close();
  await second?.close();
  await server?.stop();
});

async function recordUse(page, quantity) {
  await page.getByRole('tab', { name: 'Activity' }).click();
  await page.getByRole('button', { name: 'Record movement' }).click();
  const dialog = page.getByRole('dialog', { name: 'Record stock movement' });
  await dialog.getByLabel('Item *').selectOption({ label: 'Nitrile Gloves' });
  await dialog.getByLabel('Quantity *').fill(String(quantity));
  return dialog;
}

test('two browsers using one item at once are both counted and logged', async () => {
  const [item] = await api(server, 'POST', '/rest/v1/inventory_items?select=id', {
    token: owner.token,
    prefer: 'return=representation',
    body: {
      clinic_id: owner.clinicId,
      kind: 'general',
      name: 'Nitrile Gloves',
      quantity: 50,
      reorder_level: 10,
    },
  });
  const a = await openAs(server, first, owner.email, '/inventory');
  const b = await openAs(server, second, owner.email, '/inventory');
  await a.getByText('Nitrile Gloves').waitFor();
  await screenshots(a, 'inventory');
  const dialogA = await recordUse(a, 3);
  const dialogB = await recordUse(b, 4);
  await Promise.all([
    dialogA.getByRole('button', { name: 'Record movement' }).click(),
    dialogB.getByRole('button', { name: 'Record movement' }).click(),
  ]);
  await dialogA.waitFor({ state: 'detached' });
  await dialogB.waitFor({ state: 'detached' });

  const [stored] = await rows(server, owner, `inventory_items?select=quantity&id=eq.${item.id}`);
  assert.equal(stored.quantity, 43);
  const moves = await rows(
    server,
    owner,
    `inventory_movements?select=quantity_delta,change_type&item_id=eq.${item.id}`,
  );
  // The item's creation is logged too, so its movements add up to its count.
  assert.deepEqual(moves.map((m) => [m.change_type, m.quantity_delta]).sort(), [
    ['created', 50],
    ['used', -3],
    ['used', -4],
  ]);
  assert.equal(
    moves.reduce((sum, m) => sum + m.quantity_delta, 0),
    stored.quantity,
  );
  await a.getByRole('button', { name: 'Refresh' }).click();
  await a.getByRole('cell', { name: '-4' }).waitFor();
  await a.getByRole('cell', { name: '-3' }).waitFor();
});
