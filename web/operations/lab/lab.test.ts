import { afterEach, describe, expect, it, vi } from 'vitest';
import { recordVendorTransaction } from '../../billing/recordVendorTransaction';
import { TableQuery } from '../../foundation/backend/tableQuery';
import { recordingContext, jsonResponse } from '../../foundation/backend/testContext';
import {
  booksCost,
  filterOrders,
  labExpenseEntry,
  labFigures,
  labWorkDescription,
  ordersCsv,
  statusChange,
  type LabOrder,
} from './labModel';

vi.mock('../../foundation/backend/backendClient', () => ({ backendClient: {} }));

function order(fields: Partial<LabOrder>): LabOrder {
  return {
    id: 'o',
    patient_id: 'p',
    lab_name: 'Smile Lab',
    work_type: 'crown',
    teeth_nos: null,
    shade: null,
    due_date: '2025-06-20',
    cost: 0,
    notes: null,
    status: 'sent',
    received_at: null,
    created_at: '2025-06-01T00:00:00.000Z',
    patient_name: 'Asha',
    patient_phone: '',
    ...fields,
  };
}

describe('lab figures', () => {
  it('counts open orders, their spend and the mean turnaround', () => {
    const figures = labFigures([
      order({ cost: 1000 }),
      order({ cost: 1500, status: 'in_progress' }),
      order({ cost: 800, status: 'received', received_at: '2025-06-03T00:00:00.000Z' }),
      order({ status: 'sent', received_at: '2025-06-06T00:00:00.000Z' }),
    ]);
    expect(figures).toEqual({ open: 3, turnaroundDays: 3.5, spend: 2500 });
    expect(labFigures([]).turnaroundDays).toBeNull();
  });

  it('stamps received_at only on a move into received', () => {
    const now = new Date('2025-06-05T10:00:00.000Z');
    expect(statusChange(order({}), 'received', now)).toEqual({
      status: 'received',
      received_at: '2025-06-05T10:00:00.000Z',
    });
    expect(statusChange(order({ status: 'received' }), 'received', now)).toEqual({
      status: 'received',
    });
    expect(statusChange(order({ status: 'received' }), 'sent', now)).toEqual({ status: 'sent' });
  });

  it.each([
    [0, 'sent', false],
    [-5, 'sent', false],
    [100, 'cancelled', false],
    [100, 'draft', true],
  ])('a cost of %i in %s is booked: %s', (cost, status, booked) => {
    expect(booksCost(cost, status)).toBe(booked);
  });

  it("books the cost as a cash expense under the clinics' day", () => {
    const description = labWorkDescription('Crown', 'Asha');
    // 20:00 UTC is 01:30 the next morning on the clinics' clock.
    expect(
      labExpenseEntry('Dental Lab', description, 2500, new Date('2026-03-10T20:00:00Z')),
    ).toEqual({
      entry_date: '2026-03-11',
      entity_type: 'expense',
      entity_name: 'Dental Lab',
      description: 'Lab Work: Crown (Asha)',
      category: 'Lab Fees',
      amount: 2500,
      direction: 'out',
      payment_method: 'Cash',
    });
  });

  it('searches in any case and exports guarded cells', () => {
    const orders = [
      order({ work_type: 'zirconia crown' }),
      order({ work_type: null, lab_name: 'Bright' }),
    ];
    expect(filterOrders(orders, 'ZIRC', 'All')).toHaveLength(1);
    expect(filterOrders(orders, 'bright', 'All')).toHaveLength(1);
    expect(ordersCsv([order({ work_type: '=cmd|x', cost: 12.5 })]).split('\n')[1]).toBe(
      '"\'=cmd|x","Asha","Smile Lab","2025-06-20","12.5","sent"',
    );
    expect(ordersCsv([])).toBe('"Work Type","Patient","Lab Partner","Due Date","Cost","Status"');
  });
});

describe('recordVendorTransaction', () => {
  afterEach(() => vi.useRealTimers());

  function client(answers: Response[]) {
    const { context, calls } = recordingContext(answers);
    const from = <R>(table: string) => new TableQuery<R>(context, table);
    return { client: { from }, calls };
  }

  it('books against the oldest vendor of the name, letter case aside and "%" as a letter', async () => {
    const { client: fake, calls } = client([
      jsonResponse([
        { id: 'v-other', name: '100% Lab' },
        { id: 'v-old', name: 'smile * lab' },
        { id: 'v-new', name: 'Smile * Lab' },
      ]),
      jsonResponse([{ id: 't1' }], 201),
    ]);
    vi.useFakeTimers({ now: new Date(2025, 0, 1, 0, 30), toFake: ['Date'] });
    const result = await recordVendorTransaction(
      {
        clinicId: 'root',
        vendorName: ' Smile * Lab ',
        direction: 'bill',
        amount: 500,
        source: 'lab_order',
      },
      fake,
    );
    expect(result).toEqual({ error: null, vendorId: 'v-old' });
    expect(calls[0].url).not.toContain('ilike');
    const inserted = JSON.parse(String(calls[1].init.body));
    expect(inserted).toMatchObject({
      vendor_id: 'v-old',
      clinic_id: 'root',
      entry_date: '2025-01-01',
    });
  });

  it('creates a vendor for a new name and refuses a non-positive amount', async () => {
    const { client: fake, calls } = client([
      jsonResponse([{ id: 'v1', name: '100% Lab' }]),
      jsonResponse([{ id: 'v2' }], 201),
      jsonResponse([{ id: 't1' }], 201),
    ]);
    const result = await recordVendorTransaction(
      { clinicId: 'root', vendorName: '100 Lab', direction: 'bill', amount: 1 },
      fake,
    );
    expect(result.vendorId).toBe('v2');
    expect(JSON.parse(String(calls[1].init.body))).toMatchObject({
      name: '100 Lab',
      category: 'General',
    });
    expect(
      (
        await recordVendorTransaction(
          { clinicId: 'root', vendorName: 'x', direction: 'bill', amount: 0 },
          fake,
        )
      ).error?.message,
    ).toBe('Amount must be greater than zero.');
  });
});
