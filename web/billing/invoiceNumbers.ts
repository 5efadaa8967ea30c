import type { BackendClient } from '../foundation/backend/createBackendClient';
import { insertWithSchemaRetry } from '../foundation/backend/schemaTolerantWrite';
import type { BackendError, BackendResult, Row } from '../foundation/backend/types';
import { padSequence, yearPrefix } from './documentNumbers';
import { clinicYear } from './financeDates';

/** How many numbers one creation tries before it gives up. */
export const INVOICE_NUMBER_ATTEMPTS = 20;

const UNIQUE_VIOLATION = '23505';

/** "INV-2026-0007": the year's prefix and the running number, at least four digits. */
export function formatInvoiceNumber(year: number, sequence: number): string {
  return `${yearPrefix('INV', year)}${padSequence(sequence)}`;
}

/** The running number of an invoice number under the prefix, or null when it is not one. */
export function invoiceSequence(invoiceNumber: unknown, prefix: string): number | null {
  if (typeof invoiceNumber !== 'string' || !invoiceNumber.startsWith(prefix)) return null;
  const digits = invoiceNumber.slice(prefix.length);
  return /^\d+$/.test(digits) ? Number(digits) : null;
}

/** The toast text of a creation that failed for good. */
export function invoiceCreationMessage(error: BackendError): string {
  return `Could not create invoice: ${error.message}`;
}

type InvoiceClient = Pick<BackendClient, 'from'>;

async function countVisibleInvoices(client: InvoiceClient): Promise<BackendResult<number>> {
  const { count, error } = await client
    .from('invoices')
    .select('id', { count: 'exact', head: true });
  if (error) return { data: null, error };
  return { data: count ?? 0, error: null };
}

/** The highest running number in use under the prefix (0 when none), read numerically. */
async function highestSequence(
  client: InvoiceClient,
  prefix: string,
): Promise<BackendResult<number>> {
  const { data, error } = await client
    .from<{ invoice_number: string | null }>('invoices')
    .select('invoice_number')
    .like('invoice_number', `${prefix}*`);
  if (error) return { data: null, error };
  let highest = 0;
  for (const { invoice_number } of data ?? []) {
    highest = Math.max(highest, invoiceSequence(invoice_number, prefix) ?? 0);
  }
  return { data: highest, error: null };
}

/**
 * Inserts one invoice under the next invoice number and answers the stored row (all columns).
 * `row` holds every column but `invoice_number`. The number is "INV-", the clinics' year
 * (their clock, as the server dates money by, not the browser's zone), "-"
 * and the count of invoices the backend shows this user plus one. Numbers are unique per root
 * clinic, so a taken one (a delete lowered the count, or another desk created an invoice at
 * the same moment) answers 23505; the next try then takes one more than the highest number in
 * use under this year's prefix, and so on for up to `INVOICE_NUMBER_ATTEMPTS` tries. Any other
 * error, or the last collision, is answered as it came; show it with `invoiceCreationMessage`.
 * Both the invoice editor's drafts and the visit's automatic invoice create through here.
 */
export async function insertNumberedInvoice<T = Row>(
  client: InvoiceClient,
  row: Row,
  now: Date = new Date(),
): Promise<BackendResult<T>> {
  const year = clinicYear(now);
  const prefix = yearPrefix('INV', year);
  const counted = await countVisibleInvoices(client);
  if (counted.error) return { data: null, error: counted.error };
  let sequence = counted.data! + 1;
  let result: BackendResult<T> = { data: null, error: null };
  for (let attempt = 0; attempt < INVOICE_NUMBER_ATTEMPTS; attempt += 1) {
    result = await insertWithSchemaRetry<T>(client, 'invoices', {
      ...row,
      invoice_number: formatInvoiceNumber(year, sequence),
    });
    if (!result.error || result.error.code !== UNIQUE_VIOLATION) return result;
    const highest = await highestSequence(client, prefix);
    if (highest.error) return { data: null, error: highest.error };
    sequence = Math.max(sequence, highest.data!) + 1;
  }
  return result;
}
