import { describe, expect, it } from 'vitest';
import {
  activityEvents,
  billingTotals,
  filterInvoices,
  firstComplaint,
  medicineNames,
  mergedChart,
  nextBooking,
  paymentRoute,
  plannedEntries,
  readProfileCasePaper,
  readProfilePrescription,
  startingDentition,
  type ProfileCasePaper,
  type ProfileInvoice,
} from './profileRecords';

const paper = (visit: number, chart: ProfileCasePaper['dental_chart']): ProfileCasePaper => ({
  id: `c${visit}`,
  visit_number: visit,
  status: null,
  created_at: null,
  dental_chart: chart,
});

const invoice = (
  id: string,
  total: number,
  paid: number,
  created: string,
  status = 'pending',
): ProfileInvoice => ({
  id,
  invoice_number: id,
  total_amount: total,
  paid_amount: paid,
  status,
  created_at: created,
});

describe('profile records', () => {
  it('merges the chart from the oldest paper on: later entries replace, keys keep their place, empty entries skipped', () => {
    const chart = mergedChart([
      paper(3, { '16': { procedure: 'Crown' }, '21': {} }),
      paper(1, { '16': { procedure: 'Filling' } }),
      paper(2, { '11': { toothLabel: '11', conditions: ['Caries'] } }),
    ]);
    expect([...chart.keys()]).toEqual(['16', '11']);
    expect(chart.get('16')?.procedure).toBe('Crown');
  });

  it('counts no tooth whose procedures were all taken off the plan', () => {
    // What is left of an entry once its procedure is removed: the label, the name, the work type.
    const cleared = (label: string) => ({
      toothLabel: label,
      toothName: 'Central Incisor',
      workType: 'planned',
      conditions: [],
    });
    const chart = mergedChart([
      paper(1, { '11': { toothLabel: '11', procedure: 'Filling' } }),
      paper(2, {
        '11': cleared('11'),
        '12': cleared('12'),
        '21': { toothLabel: '21', procedure: 'Crown' },
        '22': { toothLabel: '22', surfaces: ['M'] },
      }),
    ]);
    expect([...chart.keys()]).toEqual(['21', '22']);
  });

  it.each([
    [12, 'child'],
    [13, 'adult'],
    [null, 'adult'],
  ] as const)('age %s opens the %s chart', (age, dentition) => {
    expect(startingDentition(age)).toBe(dentition);
  });

  it('finds the next booking by local date, pending or confirmed only', () => {
    const now = new Date(2025, 2, 5, 0, 30);
    const rows = [
      { id: 'y', patient_id: 'p', date: '2025-03-04', time: '23:00', status: 'pending' },
      { id: 'c', patient_id: 'p', date: '2025-03-05', time: '08:00', status: 'cancelled' },
      { id: 'done', patient_id: 'p', date: '2025-03-05', time: '08:30', status: 'completed' },
      { id: 'ns', patient_id: 'p', date: '2025-03-05', time: '08:45', status: 'no_show' },
      { id: 't', patient_id: 'p', date: '2025-03-05', time: '09:00', status: 'pending' },
      { id: 'n', patient_id: 'p', date: '2025-03-06', time: '07:00', status: 'confirmed' },
      { id: 'other', patient_id: 'q', date: '2025-03-05', time: '01:00', status: 'pending' },
    ];
    expect(nextBooking(rows, 'p', now)?.id).toBe('t');
    expect(nextBooking(rows.slice(0, 4), 'p', now)).toBeNull();
  });

  it('routes "Record payment" by the invoices with a balance', () => {
    const older = invoice('A', 1000, 0, '2025-01-01T00:00:00Z');
    const newer = invoice('B', 500, 100, '2025-02-01T00:00:00Z');
    const paid = invoice('C', 300, 300, '2025-03-01T00:00:00Z', 'paid');
    expect(paymentRoute([older, newer, paid])).toEqual({ kind: 'pick', invoices: [newer, older] });
    expect(paymentRoute([older, paid])).toEqual({ kind: 'one', invoice: older });
    expect(paymentRoute([paid])).toEqual({ kind: 'none' });
  });

  it('searches invoice numbers ignoring case and filters "Unpaid" to pending', () => {
    const rows = [
      invoice('INV-7', 1, 0, '2025-01-01T00:00:00Z'),
      invoice('INV-8', 1, 0, '2025-01-02T00:00:00Z', 'partial'),
    ];
    expect(filterInvoices(rows, ' inv-7 ', 'all', 'newest').map((r) => r.id)).toEqual(['INV-7']);
    expect(filterInvoices(rows, '', 'pending', 'newest').map((r) => r.id)).toEqual(['INV-7']);
  });

  it('cuts Activity at the 20 newest events', () => {
    const casePapers = Array.from({ length: 30 }, (_, i) => ({
      ...paper(i + 1, null),
      created_at: new Date(Date.UTC(2025, 0, i + 1)).toISOString(),
    }));
    const events = activityEvents({
      registeredAt: null,
      appointments: [],
      casePapers,
      invoices: [],
      prescriptions: [],
    });
    expect(events).toHaveLength(20);
    expect(events[0].detail).toBe('Visit #30');
  });

  it('adds amounts stored as text as numbers, a missing one as 0', () => {
    const rows = [
      { ...invoice('A', 0, 0, '2025-01-01T00:00:00Z'), total_amount: '1500', paid_amount: '500' },
      { ...invoice('B', 1000, 0, '2025-01-02T00:00:00Z'), paid_amount: null },
    ];
    expect(billingTotals(rows)).toEqual({ billed: 2500, paid: 500, due: 2000 });
  });

  it('names the medicines of a prescription as stored', () => {
    const prescription = {
      id: 'rx',
      created_at: null,
      medications: [{ medicine: 'Amoxicillin' }, { medicine: '' }, { medicine: 'Ibuprofen' }],
    };
    expect(medicineNames(prescription)).toBe('Amoxicillin, Ibuprofen');
  });
});

describe('stored case papers as the profile reads them', () => {
  it.each([
    ['a list', ['Pain', 'Swelling'], ['Pain', 'Swelling'], 'Pain'],
    ['one text', 'Sensitivity', ['Sensitivity'], 'Sensitivity'],
    ['a number', 7, ['7'], '7'],
    ['null', null, [], 'General Checkup'],
    ['an object', { first: 'Pain' }, [], 'General Checkup'],
  ])('with complaints stored as %s', (_, stored, complaints, title) => {
    const read = readProfileCasePaper({ id: 'c1', visit_number: '3', chief_complaints: stored });
    expect(read.chief_complaints).toEqual(complaints);
    expect(firstComplaint(read)).toBe(title);
    expect(read.visit_number).toBe(3);
  });

  it('reads a chart with odd entries and fields as far as it goes', () => {
    const read = readProfileCasePaper({
      id: 'c1',
      dental_chart: {
        'adult:UR1': { procedure: 'Filling', procedureFee: '900', conditions: 'Caries' },
        'adult:UR2': 'decayed',
        'adult:UR3': null,
      },
    });
    expect(read.dental_chart).toEqual({
      'adult:UR1': { procedure: 'Filling', procedureFee: 900, conditions: ['Caries'] },
    });
    expect(plannedEntries(read.dental_chart)).toHaveLength(1);
    expect(readProfileCasePaper({ id: 'c2', dental_chart: 'none' }).dental_chart).toEqual({});
  });

  it.each([
    [
      'a list of entries',
      [{ medicine: 'Amoxicillin' }, 'Ibuprofen', 5, null],
      'Amoxicillin, Ibuprofen, 5',
    ],
    ['one text', 'Paracetamol', 'Paracetamol'],
    ['null', null, ''],
    ['an entry without a text name', [{ medicine: { name: 'x' } }], ''],
  ])('with medicines stored as %s', (_, stored, names) => {
    const read = readProfilePrescription({ id: 'r1', created_at: null, medications: stored });
    expect(medicineNames(read)).toBe(names);
  });
});
