import { describe, expect, it } from 'vitest';
import {
  DEFAULT_PATIENT_COLUMNS,
  drawnColumns,
  loadPatientColumns,
  PATIENT_COLUMNS_STORAGE_KEY,
} from './patientColumns';

const storing = (value: string | null) => ({
  getItem: (key: string) => (key === PATIENT_COLUMNS_STORAGE_KEY ? value : null),
});

describe('loadPatientColumns', () => {
  it.each([
    ['nothing stored', null],
    ['unreadable JSON', '[not json'],
    ['not a list', '{"a":1}'],
    ['only unknown keys', '["shoeSize","hatSize"]'],
  ])('falls back to the defaults for %s', (_what, stored) => {
    expect(loadPatientColumns(storing(stored))).toEqual(DEFAULT_PATIENT_COLUMNS);
  });

  it('keeps the known keys in the order chosen', () => {
    expect(loadPatientColumns(storing('["address","x","patientId"]'))).toEqual([
      'address',
      'patientId',
    ]);
  });

  it('always draws details, in table order', () => {
    const columns = loadPatientColumns(storing('["lastVisit","patientId"]'));
    expect(drawnColumns(columns).map((c) => c.key)).toEqual(['patientId', 'details', 'lastVisit']);
  });
});
