import { describe, expect, it } from 'vitest';
import { drillDownHeader, invoiceItem } from './financeDrillDown';
import { dayCollection } from './financeFigures';
import type { InvoiceFigures, InvoiceListRow } from './financeReads';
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

const invoice = (
  id: string,
  name: string | null,
  total: number,
  owed: number,
  created_at: string,
): InvoiceListRow => ({
  id,
  invoice_number: `INV-2026-${id}`,
  patient_id: `patient-${id}`,
  work_done: null,
  total_amount: total,
  paid_amount: 0,
  status: 'pending',
  created_at,
  owed,
  patients: name === null ? null : { name, phone: null },
});

const figures = (counted: Partial<InvoiceFigures>): InvoiceFigures => ({
  collected: 0,
  billed: 0,
  outstanding: 0,
  count: 0,
  paidCount: 0,
  paidBilled: 0,
  owed: 0,
  owingInvoices: 0,
  owingPatients: 0,
  ...counted,
});

describe('Outstanding: the breakdown over the figures the server counted', () => {
  const now = new Date('2026-12-15T12:00:00Z');

  it('lists each unpaid bill with what it still owes, by its age', () => {
    expect(
      [
        invoice('0002', 'Meera', 1456.7808, 1000.0008, '2026-12-05T10:00:00Z'),
        invoice('0004', null, 500, 500, '2026-12-14T10:00:00Z'),
      ].map((row) => invoiceItem('outstanding', row, now)),
    ).toEqual([
      { key: '0002', title: 'Meera', subtitle: 'INV-2026-0002 · 10 days old', amount: 1000.0008 },
      { key: '0004', title: 'Unknown', subtitle: 'INV-2026-0004 · 1 days old', amount: 500 },
    ]);
  });

  it.each([
    [7363, '7363 patients'],
    [1, '1 patient'],
  ])('counts the patients by id as the server did: %i', (owingPatients, subtitle) => {
    const header = drillDownHeader('outstanding', {
      invoices: figures({ owed: 110339800, owingPatients }),
    });
    expect(header).toMatchObject({
      totalLabel: '₹11,03,39,800',
      totalSubtitle: subtitle,
      listTitle: 'Who owes, oldest first',
    });
  });

  it('shows no figure it has not read', () => {
    for (const kind of ['outstanding', 'collected', 'net', 'paidInvoices'] as const) {
      expect(drillDownHeader(kind, {})).toMatchObject({ totalLabel: null, totalSubtitle: null });
    }
  });

  it('sets Collected against every invoice billed, whatever the period', () => {
    const header = drillDownHeader('collected', {
      ledger: { moneyIn: 300, moneyOut: 40, net: 260, count: 2 },
      allInvoices: figures({ billed: 3756.7808 }),
    });
    expect(header).toMatchObject({ totalLabel: '₹300', totalSubtitle: 'of ₹3,757 billed' });
    expect(
      drillDownHeader('moneyOut', { ledger: { moneyIn: 0, moneyOut: 40, net: -40, count: 1 } })
        .totalLabel,
    ).toBe('-₹40');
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
