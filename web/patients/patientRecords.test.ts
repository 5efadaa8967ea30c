import { describe, expect, it } from 'vitest';
import { START_FILTERS } from './patientListFilters';
import { lastVisits, matchesFilters, patientPlaces, storedPatient } from './patientListReference';
import {
  buildSearchIndex,
  matchesSearch,
  shownPatientNumber,
  type AppointmentRow,
  type PatientRow,
} from './patientRecords';

function patient(i: number, extra: Partial<PatientRow> = {}): PatientRow {
  return storedPatient({
    id: `p${i}`,
    name: `Patient ${i}`,
    phone: `98000000${String(i).padStart(2, '0')}`,
    age: 30,
    gender: i % 2 ? 'male' : 'female',
    created_at: '2025-01-01T00:00:00.000Z',
    ...extra,
  });
}

describe('shown patient numbers', () => {
  const list = Array.from({ length: 12 }, (_, i) => patient(i + 1));

  it('joins "1000" and the place as text, whatever narrows the rows on screen', () => {
    const places = patientPlaces(list);
    const number = (id: string) => shownPatientNumber(places.get(id));
    expect([number('p1'), number('p10'), number('p12')]).toEqual(['10001', '100010', '100012']);

    const index = buildSearchIndex(list);
    const searched = index.filter((e) => matchesSearch(e, 'Patient 12')).map((e) => e.patient);
    const females = list.filter((p) =>
      matchesFilters(p, { ...START_FILTERS, genderFilter: 'female' }, new Date()),
    );
    expect(searched.map((p) => number(p.id))).toEqual(['100012']);
    expect(females.map((p) => number(p.id))).toContain('100012');
  });

  it('moves every number up by one when a patient is registered', () => {
    const after = patientPlaces([patient(99), ...list]);
    expect(shownPatientNumber(after.get('p99'))).toBe('10001');
    expect(shownPatientNumber(after.get('p1'))).toBe('10002');
    expect(shownPatientNumber(after.get('p12'))).toBe('100013');
  });

  it('shows the first number for a patient not in the list', () => {
    expect(shownPatientNumber(undefined)).toBe('10001');
  });
});

describe('search', () => {
  const index = buildSearchIndex([patient(1, { name: 'Meera 98', phone: '9812345678' })]);
  it.each([
    ['meera', true],
    ['MEERA', true],
    ['98', true],
    ['12345', true],
    ['asha', false],
  ])('"%s" matches: %s', (text, expected) => {
    expect(matchesSearch(index[0], text)).toBe(expected);
  });
});

describe('lastVisits', () => {
  it('keeps the latest date and time per patient, future and cancelled rows included', () => {
    const rows: AppointmentRow[] = [
      { id: 'a1', patient_id: 'p1', date: '2025-03-01', time: '10:00' },
      { id: 'a2', patient_id: 'p1', date: '2025-03-01', time: '' },
      { id: 'a3', patient_id: 'p1', date: '2099-01-01', time: '09:00', status: 'cancelled' },
      { id: 'a4', patient_id: 'p2', date: '2025-03-02', time: null },
      { id: 'a5', patient_id: null, date: '2030-01-01', time: '09:00' },
      { id: 'a6', patient_id: 'p3', date: null, time: '09:00' },
    ];
    const latest = lastVisits(rows);
    expect(Object.fromEntries(latest)).toEqual({
      p1: '2099-01-01T09:00',
      p2: '2025-03-02T00:00',
    });
  });
});
