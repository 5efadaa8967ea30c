// What the visit-invoice browser test and benchmark share: priced procedures on teeth, the
// plan table's rows, and the visit's invoices read back through the backend.
import { api } from '../tests/fixtures.mjs';

/** Gives the tooth a procedure picked from the clinic's price list. */
export async function addToothProcedure(page, workspace, tooth, search, procedure) {
  await workspace.getByRole('button', { name: `Tooth ${tooth}`, exact: true }).click();
  const panel = page.getByRole('dialog', { name: `Tooth #${tooth}` });
  await panel.getByRole('textbox', { name: 'Procedure' }).fill(search);
  await panel.getByRole('option', { name: new RegExp(procedure) }).click();
  await panel.getByRole('button', { name: 'Done' }).click();
  await panel.waitFor({ state: 'detached' });
}

/** The plan table's row of a tooth. */
export function planRow(workspace, tooth) {
  return workspace
    .getByRole('row')
    .filter({ has: workspace.page().getByRole('cell', { name: tooth, exact: true }) });
}

/** The patient's invoices, oldest first, with their lines in line order. */
export async function invoicesOf(server, owner, patientId) {
  const invoices = await api(
    server,
    'GET',
    `/rest/v1/invoices?select=*&patient_id=eq.${patientId}&order=created_at.asc`,
    { token: owner.token },
  );
  for (const invoice of invoices) {
    invoice.items = await api(
      server,
      'GET',
      `/rest/v1/invoice_items?select=*&invoice_id=eq.${invoice.id}&order=created_at.asc`,
      { token: owner.token },
    );
  }
  return invoices;
}

/** How many invoices the owner's clinic holds. */
export async function invoiceCount(server, owner) {
  const rows = await api(server, 'GET', '/rest/v1/invoices?select=id', { token: owner.token });
  return rows.length;
}
