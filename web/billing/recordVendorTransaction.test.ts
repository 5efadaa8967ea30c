import { afterEach, describe, expect, it, vi } from 'vitest';
import { createMemoryBackend } from './memoryBackend';
import { recordVendorTransaction } from './recordVendorTransaction';

const ROOT = 'root-1';
const vendor = (id: string, name: string, created_at: string, clinic_id = ROOT) => ({
  id,
  name,
  clinic_id,
  category: 'General',
  amount_owed: 0,
  created_at,
});

function backend() {
  return createMemoryBackend({
    vendors: [
      vendor('v-lab', 'Smile Lab', '2026-01-01T00:00:00Z'),
      vendor('v-pct', '50% Off Supplies', '2026-01-02T00:00:00Z'),
      vendor('v-star', 'Star*Dental', '2026-01-03T00:00:00Z'),
      vendor('v-dup-new', 'Twin Traders', '2026-02-05T00:00:00Z'),
      vendor('v-dup-old', 'twin traders', '2026-01-05T00:00:00Z'),
      vendor('v-branch', 'Branch Only', '2026-01-06T00:00:00Z', 'branch-9'),
    ],
  });
}

const bill = { clinicId: ROOT, direction: 'bill' as const, amount: 1200 };

afterEach(() => vi.useRealTimers());

describe('recordVendorTransaction', () => {
  it.each([
    ['letter case aside', '  SMILE lab ', 'v-lab'],
    ['"%" as a letter', '50% off supplies', 'v-pct'],
    ['"*" as a letter', 'star*dental', 'v-star'],
    ['the oldest of two of the name', 'Twin Traders', 'v-dup-old'],
  ])('books against the stored vendor, %s', async (_case, vendorName, expected) => {
    const memory = backend();
    const result = await recordVendorTransaction({ ...bill, vendorName }, memory.client);
    expect(result).toEqual({ error: null, vendorId: expected });
    expect(memory.rows('vendors')).toHaveLength(6);
    expect(memory.rows('vendors').find((v) => v.id === expected)?.amount_owed).toBe(1200);
  });

  it.each([
    ['a "%" that would match anything', '%'],
    ['a "*" that would match anything', 'Star*'],
    ['a name only a branch has', 'Branch Only'],
    ['a new name', 'Bright Labs'],
  ])('makes a General vendor owed the bill for %s', async (_case, vendorName) => {
    const memory = backend();
    const result = await recordVendorTransaction({ ...bill, vendorName }, memory.client);
    expect(result.error).toBeNull();
    const made = memory.rows('vendors').find((v) => v.id === result.vendorId);
    expect(made).toMatchObject({
      name: vendorName,
      category: 'General',
      clinic_id: ROOT,
      amount_owed: 1200,
    });
  });

  it('files the transaction with the local date when none is given, and never writes the balance itself', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2026, 2, 9, 0, 30));
    const memory = backend();
    await recordVendorTransaction(
      { ...bill, direction: 'payment', vendorId: 'v-lab', description: 'Crowns' },
      memory.client,
    );
    expect(memory.rows('vendor_transactions')).toEqual([
      expect.objectContaining({
        clinic_id: ROOT,
        vendor_id: 'v-lab',
        direction: 'payment',
        amount: 1200,
        description: 'Crowns',
        entry_date: '2026-03-09',
        source: 'manual',
        source_id: null,
      }),
    ]);
    expect(memory.writes('vendors')).toHaveLength(0);
    expect(memory.rows('vendors').find((v) => v.id === 'v-lab')?.amount_owed).toBe(-1200);
  });

  it.each([
    [
      'amount 0',
      { ...bill, vendorName: 'Smile Lab', amount: 0 },
      'Amount must be greater than zero.',
    ],
    [
      'a negative amount',
      { ...bill, vendorName: 'Smile Lab', amount: -5 },
      'Amount must be greater than zero.',
    ],
    [
      'an unreadable amount',
      { ...bill, vendorName: 'Smile Lab', amount: NaN },
      'Amount must be greater than zero.',
    ],
    ['a blank name', { ...bill, vendorName: '   ' }, 'Vendor name is required.'],
  ])('refuses %s and writes nothing', async (_case, request, message) => {
    const memory = backend();
    const result = await recordVendorTransaction(request, memory.client);
    expect(result).toEqual({ error: { message }, vendorId: null });
    expect(memory.requests.filter((r) => r.method !== 'GET')).toHaveLength(0);
  });

  it('keeps the id of the vendor it made when the transaction insert fails', async () => {
    const memory = backend();
    memory.intercept((request) =>
      request.table === 'vendor_transactions'
        ? { status: 400, body: { message: 'Disk full', code: 'XX000' } }
        : undefined,
    );
    const result = await recordVendorTransaction(
      { ...bill, vendorName: 'Bright Labs' },
      memory.client,
    );
    expect(result.error?.message).toBe('Disk full');
    const made = memory.rows('vendors').find((v) => v.name === 'Bright Labs');
    expect(result.vendorId).toBe(made?.id);
    expect(made?.amount_owed).toBe(0);
  });

  it('returns the error of a failed vendor insert and no vendor', async () => {
    const memory = backend();
    memory.intercept((request) =>
      request.table === 'vendors' && request.method === 'POST'
        ? { status: 403, body: { message: 'permission denied', code: '42501' } }
        : undefined,
    );
    const result = await recordVendorTransaction(
      { ...bill, vendorName: 'Bright Labs' },
      memory.client,
    );
    expect(result).toMatchObject({ error: { message: 'permission denied' }, vendorId: null });
    expect(memory.writes('vendor_transactions')).toHaveLength(0);
  });
});
