import type { BackendClient } from '../foundation/backend/createBackendClient';
import { findMissingColumn } from '../foundation/backend/schemaTolerantWrite';
import type { BackendError, BackendResult, Row } from '../foundation/backend/types';
import type { InvoiceDiscountRow } from './billingRecords';

type Client = Pick<BackendClient, 'from'>;

const NO_TYPE_COLUMN: BackendError = {
  message:
    "The invoice_discounts table has no discount_type column. Run this in the backend's SQL editor: alter table invoice_discounts add column if not exists discount_type text;",
};

/**
 * Writes a discount, dropping each column the backend reports missing and trying again; a
 * missing `discount_type` stops at once, since without it a percentage would read as rupees.
 */
async function writeDiscount(
  row: Row,
  write: (current: Row) => PromiseLike<BackendResult<InvoiceDiscountRow>>,
  exhausted: string,
): Promise<BackendResult<InvoiceDiscountRow>> {
  let current = { ...row };
  for (let attempt = 0; attempt <= Object.keys(row).length; attempt += 1) {
    const result = await write(current);
    if (!result.error) return result;
    const missing = findMissingColumn(result.error, current);
    if (!missing) return result;
    if (missing === 'discount_type') return { data: null, error: NO_TYPE_COLUMN };
    const { [missing]: _dropped, ...rest } = current;
    current = rest;
  }
  return { data: null, error: { message: exhausted } };
}

export function insertInvoiceDiscount(
  client: Client,
  row: Row,
): Promise<BackendResult<InvoiceDiscountRow>> {
  return writeDiscount(
    row,
    (current) =>
      client.from<InvoiceDiscountRow>('invoice_discounts').insert(current).select('*').single(),
    'Could not insert discount: unresolved schema mismatch',
  );
}

export function updateInvoiceDiscount(
  client: Client,
  id: string,
  fields: Row,
): Promise<BackendResult<InvoiceDiscountRow>> {
  return writeDiscount(
    fields,
    (current) =>
      client
        .from<InvoiceDiscountRow>('invoice_discounts')
        .update(current)
        .eq('id', id)
        .select('*')
        .single(),
    'Could not update discount: unresolved schema mismatch',
  );
}
