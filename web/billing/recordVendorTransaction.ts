import { clinicToday } from './financeDates';
import { backendClient } from '../foundation/backend/backendClient';
import type { BackendClient } from '../foundation/backend/createBackendClient';
import { insertWithSchemaRetry } from '../foundation/backend/schemaTolerantWrite';
import type { BackendError } from '../foundation/backend/types';

export interface VendorTransactionRequest {
  clinicId: string;
  vendorId?: string | null;
  vendorName?: string;
  direction: 'bill' | 'payment';
  amount: number;
  description?: string | null;
  entryDate?: string | null;
  source?: string;
  sourceId?: string | null;
}

export interface VendorTransactionResult {
  error: BackendError | null;
  vendorId: string | null;
}

interface VendorRow {
  id: string;
  name: string;
}

/**
 * The clinic's vendor of exactly this name, letter case aside, the oldest when there are
 * several. Names are compared here rather than in a filter, so "%" and "*" are only letters.
 */
async function findVendor(
  client: Pick<BackendClient, 'from'>,
  clinicId: string,
  name: string,
): Promise<{ id: string | null; error: BackendError | null }> {
  const { data, error } = await client
    .from<VendorRow>('vendors')
    .select('id, name')
    .eq('clinic_id', clinicId)
    .order('created_at');
  if (error) return { id: null, error };
  const wanted = name.toLowerCase();
  const match = (data ?? []).find((vendor) => vendor.name.trim().toLowerCase() === wanted);
  return { id: match?.id ?? null, error: null };
}

/**
 * Books a vendor bill or payment: finds the vendor by name (or makes it) and inserts the
 * transaction, whose insert moves the vendor's balance on the backend in the same step.
 */
export async function recordVendorTransaction(
  request: VendorTransactionRequest,
  client: Pick<BackendClient, 'from'> = backendClient,
): Promise<VendorTransactionResult> {
  if (!(request.amount > 0)) {
    return { error: { message: 'Amount must be greater than zero.' }, vendorId: null };
  }
  let vendorId = request.vendorId ?? null;
  if (!vendorId) {
    const name = (request.vendorName ?? '').trim();
    if (!name) return { error: { message: 'Vendor name is required.' }, vendorId: null };
    const found = await findVendor(client, request.clinicId, name);
    if (found.error) return { error: found.error, vendorId: null };
    vendorId = found.id;
    if (!vendorId) {
      const { data, error } = await client
        .from('vendors')
        .insert({ name, category: 'General', clinic_id: request.clinicId, amount_owed: 0 })
        .select('id')
        .maybeSingle();
      if (error) return { error, vendorId: null };
      if (typeof data?.id !== 'string') {
        return { error: { message: 'Could not create vendor.' }, vendorId: null };
      }
      vendorId = data.id;
    }
  }
  const { error } = await insertWithSchemaRetry(client, 'vendor_transactions', {
    clinic_id: request.clinicId,
    vendor_id: vendorId,
    direction: request.direction,
    amount: request.amount,
    description: request.description || null,
    entry_date: request.entryDate || clinicToday(),
    source: request.source ?? 'manual',
    source_id: request.sourceId ?? null,
  });
  return { error, vendorId };
}
