// The back office's pages (finance with its invoice editor and card breakdowns, inventory, lab, reports, paperwork, marketing, profile,
// support), with the dialogs and sheets opened on them, pass axe-core's WCAG 2.1 A and AA
// rules in both themes on a laptop and a phone screen.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { at, walkInBothThemes, WIDE } from '../support/a11yWalk.mjs';
import { insertPatients } from '../support/patients.mjs';
import { clinicSuite } from '../support/suite.mjs';
import { seedIssuedInvoices } from './fixtures.mjs';

const suite = clinicSuite({
  setUp: async ({ server, owner }) => {
    const [meera] = await insertPatients(server, owner, [
      { name: 'Meera Iyer', phone: '9876501234' },
    ]);
    await seedIssuedInvoices(server, owner, [
      {
        clinic_id: owner.clinicId,
        patient_id: meera.id,
        invoice_number: 'INV-2026-0301',
        total_amount: 1000,
        paid: 400,
      },
      {
        clinic_id: owner.clinicId,
        patient_id: meera.id,
        invoice_number: 'INV-2026-0302',
        total_amount: 500,
        paid: 500,
      },
    ]);
  },
});

/** The page at `address` once its main heading shows, then `then`. */
const page = (address, then) =>
  at(suite.server, address, (p) => p.getByRole('main').getByRole('heading').first(), then);
/** Clicks the button and waits for the dialog it opens. */
const opens = (button, dialog) => async (p) => {
  await p.getByRole('button', button).first().click();
  await p.getByRole('dialog', dialog).first().waitFor();
};

/** The breakdown behind one of All payments' figure cards, drawn with its rows. */
const breakdown = (card) => async (p) => {
  await p.getByRole('tab', { name: 'All payments' }).click();
  await p.getByRole('button', { name: new RegExp(`^${card}`) }).click();
  const panel = p.getByRole('dialog', { name: card });
  await panel.getByRole('listitem').or(panel.getByText('Nothing here yet.')).first().waitFor();
};

/** The part-paid invoice, open in its editor. */
async function openInvoice(p) {
  await p.getByRole('tab', { name: 'All payments' }).click();
  await p.getByRole('table', { name: 'Invoices' }).getByText('INV-2026-0301').click();
  await p
    .getByRole('dialog', { name: 'Invoice' })
    .getByText('This invoice is partly paid')
    .waitFor();
}

test('finance and its dialogs pass the accessibility rules', async () => {
  const problems = await walkInBothThemes({ ...suite, email: suite.owner.email }, 'finance', [
    { name: 'page', open: page('/finance') },
    {
      name: 'new transaction',
      // The phone's finance page is a list of invoices, without these tabs.
      sizes: WIDE,
      open: page('/finance', opens({ name: 'Add Transaction' }, {})),
    },
    {
      name: 'invoice editor',
      sizes: WIDE,
      open: page('/finance', openInvoice),
    },
    {
      name: 'invoice part payments',
      sizes: WIDE,
      open: page('/finance', async (p) => {
        await openInvoice(p);
        await p
          .getByRole('dialog', { name: 'Invoice' })
          .getByRole('tab', { name: 'Part Payments' })
          .click();
        await p.getByText(/^RCP-/).first().waitFor();
      }),
    },
    ...['Collected', 'Outstanding', 'Total Invoices', 'Paid Invoices'].map((card) => ({
      name: `${card} breakdown`,
      sizes: WIDE,
      open: page('/finance', breakdown(card)),
    })),
    {
      name: 'paid invoice with the add-discount form',
      sizes: WIDE,
      open: page('/finance', async (p) => {
        await p.getByRole('tab', { name: 'All payments' }).click();
        await p.getByRole('table', { name: 'Invoices' }).getByText('INV-2026-0302').click();
        const editor = p.getByRole('dialog', { name: 'Invoice' });
        await editor.getByText('Paid in full').waitFor();
        await editor.getByRole('button', { name: '+ Add discount' }).click();
        await editor.getByPlaceholder('Amount').waitFor();
      }),
    },
    {
      name: 'ledger',
      sizes: WIDE,
      open: page('/finance', async (p) => {
        await p.getByRole('tab', { name: 'Ledger' }).click();
        await p.getByRole('tab', { name: 'Ledger', selected: true }).waitFor();
        await p.getByRole('table', { name: 'Ledger' }).getByText('Delete entry').first().waitFor();
      }),
    },
    {
      name: 'export dialog',
      sizes: WIDE,
      open: page('/finance', opens({ name: 'Export' }, { name: 'Export collections' })),
    },
    {
      name: 'export with a format chosen',
      sizes: WIDE,
      open: page('/finance', async (p) => {
        await p.getByRole('button', { name: 'Export' }).first().click();
        const dialog = p.getByRole('dialog', { name: 'Export collections' });
        await dialog.getByRole('radio', { name: /CSV spreadsheet/ }).check();
        await dialog.getByRole('radio', { name: /CSV spreadsheet/, checked: true }).waitFor();
      }),
    },
    {
      name: 'petty cash',
      sizes: WIDE,
      open: page('/finance', async (p) => {
        await p.getByRole('tab', { name: 'Petty cash' }).click();
        await p.getByRole('tab', { name: 'Petty cash', selected: true }).waitFor();
      }),
    },
  ]);
  assert.equal(problems, '');
});

test('inventory, lab and reports pass the accessibility rules', async () => {
  const problems = await walkInBothThemes({ ...suite, email: suite.owner.email }, 'operations', [
    { name: 'inventory', open: page('/inventory') },
    {
      name: 'inventory new item',
      open: page('/inventory', opens({ name: /^Add (medication|stock item)$/ }, {})),
    },
    { name: 'lab', open: page('/lab') },
    { name: 'lab new order', open: page('/lab', opens({ name: 'Create Order' }, {})) },
    { name: 'reports', open: page('/reports') },
  ]);
  assert.equal(problems, '');
});

test('paperwork, marketing, profile and support pass the accessibility rules', async () => {
  const problems = await walkInBothThemes({ ...suite, email: suite.owner.email }, 'paperwork', [
    { name: 'paperwork', open: page('/paperwork') },
    {
      name: 'paperwork ready-made forms',
      open: page('/paperwork', opens({ name: 'Ready-made forms' }, {})),
    },
    { name: 'google reviews', open: page('/marketing/reviews') },
    { name: 'profile', open: page('/profile') },
    { name: 'support', open: page('/support') },
  ]);
  assert.equal(problems, '');
});
