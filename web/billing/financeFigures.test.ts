import { describe, expect, it } from 'vitest';
import type { InvoiceRow } from './billingRecords';
import { buildDrillDown } from './financeDrillDown';
import { dayCollection, exportRows, invoiceFigures, ledgerTotals } from './financeFigures';
import { sumAmounts, sumMoney, toAmount } from './money';

const row = (
  amount: number,
  payment_method: string | null,
  direction: 'in' | 'out' = 'in',
  entry_date = '2026-12-15',
) => ({
  amount,
  payment_method,
  direction,
  entry_date,
});

describe('dayCollection', () => {
  it('splits cash from online and leaves out rows without a method, money out and other days', () => {
    const rows = [
      row(100.1, 'Cash'),
      row(200.2, 'UPI'),
      row(50, 'Cheque'),
      row(30, null),
      row(999, 'Cash', 'out'),
      row(70, 'Cash', 'in', '2026-12-14'),
    ];
    const day = dayCollection(rows, '2026-12-15');
    expect(day).toMatchObject({ cash: 100.1, online: 250.2, total: 350.3 });
    expect(day.rows).toHaveLength(4);
    expect(dayCollection(rows, '2026-12-14')).toMatchObject({ cash: 70, total: 70 });
  });
});

describe('ledgerTotals', () => {
  it('nets money in against money out exactly', () => {
    expect(ledgerTotals([row(0.1, 'Cash'), row(0.2, 'UPI'), row(0.3, 'Cash', 'out')])).toEqual({
      moneyIn: 0.3,
      moneyOut: 0.3,
      net: 0,
    });
  });
});

const invoice = (
  id: string,
  name: string | null,
  total: number | string,
  paid: number | string,
  status: string,
  created_at: string,
): InvoiceRow =>
  ({
    id,
    invoice_number: `INV-2026-${id}`,
    patient_id: `patient-${id}`,
    total_amount: total,
    paid_amount: paid,
    status,
    created_at,
    patients: name === null ? null : { name, phone: null },
  }) as InvoiceRow;

describe('Outstanding: the card against its breakdown', () => {
  // Newest first, as the page loads them.
  const invoices = [
    invoice('0004', 'Meera', 500, 0, 'draft', '2026-12-14T10:00:00Z'),
    invoice('0003', 'Ravi', 1000, 1200, 'partial', '2026-12-10T10:00:00Z'),
    invoice('0002', 'Meera', '1456.7808', '456.78', 'partial', '2026-12-05T10:00:00Z'),
    invoice('0001', null, 800, 800, 'paid', '2026-12-01T10:00:00Z'),
  ];
  const now = new Date('2026-12-15T12:00:00Z');

  it('takes an overpaid bill off the card, counts it 0 in the list, and lists the oldest first', () => {
    expect(invoiceFigures(invoices)).toEqual({
      collected: 2456.78,
      billed: 3756.7808,
      outstanding: 1300.0008,
      count: 4,
      paidCount: 1,
    });
    const view = buildDrillDown('outstanding', 'all', { invoices, ledger: [], drawer: [] }, now);
    expect(view.items.map((item) => [item.title, item.subtitle, item.amount])).toEqual([
      ['Meera', 'INV-2026-0002 · 10 days old', 1000.0008],
      ['Ravi', 'INV-2026-0003 · 5 days old', 0],
      ['Meera', 'INV-2026-0004 · 1 days old', 500],
    ]);
    expect(view).toMatchObject({
      totalLabel: '₹1,500',
      totalSubtitle: '2 patients',
      listTitle: 'Who owes, oldest first',
    });
  });

  it('reads one patient for two unpaid bills of the same patient', () => {
    const view = buildDrillDown(
      'outstanding',
      'all',
      { invoices: [invoices[0], invoices[2]], ledger: [], drawer: [] },
      now,
    );
    expect(view.totalSubtitle).toBe('1 patient');
  });

  it('bills every loaded invoice in the Collected subtitle, whatever the period', () => {
    const ledger = [
      { ...row(300, 'UPI'), id: 'a', entity_name: 'Meera', description: 'Payment for INV-1' },
      { ...row(40, null, 'out'), id: 'b', entity_name: 'Lab', description: 'Lab Work' },
      {
        ...row(100, 'Cash', 'in', '2026-11-01'),
        id: 'c',
        entity_name: 'Ravi',
        description: 'Payment for INV-2',
      },
    ] as never[];
    const view = buildDrillDown('collected', 'today', { invoices, ledger, drawer: [] }, now);
    expect(view).toMatchObject({ totalLabel: '₹300', totalSubtitle: 'of ₹3,757 billed' });
    expect(view.items).toEqual([
      { key: 'a', title: 'Meera', subtitle: 'Payment for INV-1 · UPI', amount: 300 },
    ]);
    const net = buildDrillDown('net', 'all', { invoices, ledger, drawer: [] }, now);
    expect(net.totalLabel).toBe('₹360');
    expect(net.items.map((item) => item.amount)).toEqual([300, -40, 100]);
  });
});

describe('exportRows', () => {
  const rows = [
    row(1, 'Cash', 'in', '2026-12-01'),
    row(2, 'Cash', 'out', '2026-12-05'),
    row(3, 'UPI', 'in', '2026-12-07'),
    row(4, 'UPI', 'in', '2026-12-08'),
  ];
  it.each([
    { from: '2026-12-01', to: '2026-12-07', show: 'all', amounts: [1, 2, 3] },
    { from: '2026-12-01', to: '2026-12-07', show: 'in', amounts: [1, 3] },
    { from: '2026-12-05', to: '2026-12-05', show: 'out', amounts: [2] },
    { from: '2026-12-08', to: '2026-12-01', show: 'all', amounts: [] },
  ] as const)('$from to $to, $show', ({ from, to, show, amounts }) => {
    expect(exportRows(rows, from, to, show).map((r) => r.amount)).toEqual(amounts);
  });
});

describe('sumAmounts', () => {
  it.each([
    [[0.1, 0.2], 0.3],
    [[1456.7808, -456.7808], 1000],
    [[0.12345, 0.00005], 0.1235],
    [['10.5', 2], 12.5],
    [[1e15, 1e15, 0.5], 2000000000000000.5],
    [[], 0],
  ])('%j adds up to %s, as the decimal sum does', (values, total) => {
    expect(sumAmounts(values)).toBe(total);
    expect(sumAmounts(values)).toBe(toAmount(sumMoney(values)));
  });
});
