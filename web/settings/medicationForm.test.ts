import { describe, expect, it } from 'vitest';
import {
  EMPTY_MEDICATION_FORM,
  groupMedications,
  medicationColumns,
  setItemLine,
  toggleSetItem,
  type MedicationRow,
} from './medicationForm';

describe('medicationColumns', () => {
  const form = (changes: Partial<typeof EMPTY_MEDICATION_FORM>) => ({
    ...EMPTY_MEDICATION_FORM,
    ...changes,
  });
  it('trims, stores blanks as null and reads the quantity as a whole number', () => {
    expect(
      medicationColumns(
        form({ name: '  Amoxicillin ', dosage: ' 1-0-1 ', defaultQty: '12', notes: '  ' }),
      ),
    ).toEqual({
      columns: {
        name: 'Amoxicillin',
        category: 'General',
        dosage: '1-0-1',
        duration: null,
        default_qty: 12,
        notes: null,
      },
      error: null,
    });
  });

  it.each([
    [{ name: '   ' }, { columns: null, error: null }],
    [{ name: 'A', defaultQty: '' }, null],
    [{ name: 'A', defaultQty: 'ten' }, null],
    [{ name: 'A', defaultQty: '-3' }, 'The default quantity cannot be negative.'],
    [{ name: 'A', defaultQty: '2.5' }, 'The default quantity must be a whole number.'],
  ])('%j', (changes, expected) => {
    const result = medicationColumns(form(changes));
    if (expected === null) expect(result.columns?.default_qty).toBeNull();
    else if (typeof expected === 'string')
      expect(result).toEqual({ columns: null, error: expected });
    else expect(result).toEqual(expected);
  });
});

const drug = (
  id: string,
  name: string,
  category: string | null,
  dosage: string | null = null,
): MedicationRow => ({
  id,
  clinic_id: 'c',
  name,
  category,
  dosage,
  duration: null,
  default_qty: null,
  notes: null,
});

describe('groupMedications', () => {
  const rows = [
    drug('1', 'Amoxicillin', 'Antibiotics'),
    drug('2', 'Amoxiclav', 'Antibiotics'),
    drug('3', 'Metronidazole', 'Antibiotics'),
    drug('4', 'Ibuprofen', 'Analgesics'),
    drug('5', 'Chlorhexidine', 'Dental'),
    drug('6', 'Mystery', 'Herbal'),
  ];
  const view = (search: string, filter: string) =>
    groupMedications(rows, search, filter).map((group) => [
      group.category,
      group.rows.map((row) => row.name),
    ]);

  it('groups in the fixed order and leaves an unknown category out', () => {
    expect(view('', 'All')).toEqual([
      ['Antibiotics', ['Amoxicillin', 'Amoxiclav', 'Metronidazole']],
      ['Analgesics', ['Ibuprofen']],
      ['Dental', ['Chlorhexidine']],
    ]);
  });

  it('filters by search and category; an empty group disappears', () => {
    expect(view('AMOX', 'Antibiotics')).toEqual([['Antibiotics', ['Amoxicillin', 'Amoxiclav']]]);
    expect(view('', 'Dental')).toEqual([['Dental', ['Chlorhexidine']]]);
    expect(view('amox', 'General')).toEqual([]);
  });
});

describe('prescription set items', () => {
  it('keeps ticking order, copies the drug, and untick removes it', () => {
    let items = toggleSetItem([], drug('2', 'Ibuprofen', 'Analgesics', '1-0-1'), true);
    items = toggleSetItem(items, drug('1', 'Amoxicillin', 'Antibiotics'), true);
    expect(items.map((item) => item.name)).toEqual(['Ibuprofen', 'Amoxicillin']);
    expect(items[1]).toEqual({ medication_id: '1', name: 'Amoxicillin', dosage: '', duration: '' });
    expect(setItemLine(items[0])).toBe('Ibuprofen · 1-0-1');
    expect(toggleSetItem(items, drug('2', 'Ibuprofen', 'Analgesics'), false)).toHaveLength(1);
  });
});
