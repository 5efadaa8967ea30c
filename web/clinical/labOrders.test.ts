import { beforeEach, describe, expect, it } from 'vitest';
import { TableQuery } from '../foundation/backend/tableQuery';
import { recordingContext } from '../foundation/backend/testContext';
import { createFakeTables } from './fakeTables';
import {
  createLabOrder,
  initialLabOrderValues,
  labOrderProblem,
  readLabCost,
  searchLabPatients,
  type LabOrderFormValues,
  type LabOrderStatus,
} from './labOrders';

const fake = createFakeTables();
const patient = { id: 'p1', name: 'Lata Menon', phone: '9123456781' };
const NOW = new Date('2026-03-10T09:00:00Z');

const filled = (change: Partial<LabOrderFormValues> = {}): LabOrderFormValues => ({
  ...initialLabOrderValues('16, 26', NOW),
  lab_name: 'Crown Works Lab',
  work_type: 'Zirconia Crown',
  ...change,
});

beforeEach(() => {
  fake.reset();
  fake.answer((call) => ({ data: [{ id: `${call.table}-1` }], error: null }));
});

describe('the lab order checks', () => {
  it.each([
    [
      'no patient, nothing else either',
      null,
      { lab_name: '', work_type: '' },
      'Please select a patient.',
    ],
    ['no laboratory', patient, { lab_name: '', work_type: '' }, 'Please select a lab vendor.'],
    ['a blank work type', patient, { work_type: '   ' }, 'Please enter the work type.'],
    ['no due date', patient, { due_date: '', cost: '-1' }, 'Please choose the due date.'],
    ['a negative cost', patient, { cost: '-1' }, 'Please enter a lab cost of 0 or more.'],
    [
      'a cost that is no number',
      patient,
      { cost: '12abc' },
      'Please enter a lab cost of 0 or more.',
    ],
    ['everything in place', patient, { cost: '' }, null],
  ])('%s', (_name, who, change, problem) => {
    expect(labOrderProblem(who, filled(change))).toBe(problem);
  });

  it.each([
    ['', 0],
    ['  ', 0],
    ['0', 0],
    ['2500.50', 2500.5],
    ['-0.01', null],
    ['abc', null],
  ])('reads the cost %j as %s', (text, cost) => {
    expect(readLabCost(text)).toBe(cost);
  });
});

const orderCosting900 = () =>
  createLabOrder(fake.client as never, 'c1', patient, filled({ cost: '900' }), null, NOW);

describe('createLabOrder', () => {
  const ledger = () =>
    fake.calls.filter((call) => call.table === 'ledger_entries' && call.action === 'insert');

  it('stores the order with empty texts as null', async () => {
    const result = await createLabOrder(
      fake.client as never,
      'c1',
      patient,
      filled({ cost: '', shade: ' ', notes: '' }),
      null,
      NOW,
    );
    expect(result).toEqual({ data: { id: 'lab_orders-1', expenseError: null }, error: null });
    expect(fake.calls[0].values).toEqual({
      clinic_id: 'c1',
      patient_id: 'p1',
      case_paper_id: null,
      lab_name: 'Crown Works Lab',
      work_type: 'Zirconia Crown',
      teeth_nos: '16, 26',
      shade: null,
      due_date: '2026-03-15',
      cost: 0,
      notes: null,
      status: 'sent',
    });
  });

  const cases: [string, LabOrderStatus, boolean][] = [
    ['', 'sent', false],
    ['0', 'received', false],
    ['2500', 'cancelled', false],
    ['2500', 'received', true],
    ['2500', 'draft', true],
    ['2500', 'sent', true],
  ];
  it.each(cases)('a cost of %j and status %s books an expense: %s', async (cost, status, books) => {
    await createLabOrder(fake.client as never, 'c1', patient, filled({ cost, status }), 'cp1', NOW);
    expect(ledger().map((call) => call.values)).toEqual(
      books
        ? [
            {
              entry_date: '2026-03-10',
              entity_type: 'expense',
              entity_name: 'Crown Works Lab',
              description: 'Lab Work: Zirconia Crown (Lata Menon)',
              category: 'Lab Fees',
              amount: 2500,
              direction: 'out',
              payment_method: 'Cash',
            },
          ]
        : [],
    );
  });

  it('keeps the order and reports the expense that could not be booked', async () => {
    fake.answer((call) =>
      call.table === 'ledger_entries'
        ? { data: null, error: { message: 'permission denied' } }
        : { data: [{ id: 'o1' }], error: null },
    );
    const result = await orderCosting900();
    expect(result).toEqual({
      data: { id: 'o1', expenseError: { message: 'permission denied' } },
      error: null,
    });
  });

  it('writes nothing more when the order is refused', async () => {
    fake.answer(() => ({ data: null, error: { message: 'denied' } }));
    const result = await orderCosting900();
    expect(result.error).toEqual({ message: 'denied' });
    expect(ledger()).toEqual([]);
  });
});

describe('the due date', () => {
  it('is the UTC date five days on: at 02:00 in UTC+5:30 that is four days after the local date', () => {
    const now = new Date('2026-03-10T02:00:00+05:30');
    expect(initialLabOrderValues(undefined, now).due_date).toBe('2026-03-14');
    expect(initialLabOrderValues(undefined, new Date('2026-03-10T12:00:00+05:30')).due_date).toBe(
      '2026-03-15',
    );
  });
});

describe('the patient search', () => {
  it('sends the typed text only as a value, matching commas, dots, brackets, % and _ as typed', async () => {
    const { context, calls } = recordingContext();
    await searchLabPatients(
      { from: (table: string) => new TableQuery(context, table) } as never,
      'a,b.(c)%_',
    );
    const url = new URL(calls[0].url);
    expect(url.pathname).toBe('/rest/v1/patients');
    expect(url.searchParams.get('or')).toBe('(name.ilike."*a,b.(c)%_*",phone.ilike."*a,b.(c)%_*")');
    expect(url.searchParams.get('limit')).toBe('5');
  });
});
