import { describe, expect, it } from 'vitest';
import { createFakeBackend, type Answer } from '../layout/fakeBackendClient';
import { searchPatientsByNameOrPhone } from './patientSearch';

const meera = { id: 'p1', name: 'Meera', phone: '98' };

describe('searchPatientsByNameOrPhone', () => {
  it.each<[string, Answer, Awaited<ReturnType<typeof searchPatientsByNameOrPhone>>]>([
    [
      'a failure as an error, not as no patients',
      { data: null, error: { message: 'down' } },
      { data: null, error: { message: 'down' } },
    ],
    ['no match as an empty list', { data: [], error: null }, { data: [], error: null }],
    [
      'a patient matched twice once',
      { data: [meera, meera], error: null },
      { data: [meera], error: null },
    ],
  ])('answers %s', async (_case, answer, expected) => {
    const fake = createFakeBackend({ table: () => answer });
    expect(
      await searchPatientsByNameOrPhone(fake.client as never, 'Mee', {
        columns: 'id, name, phone',
        rootClinicId: null,
        limit: 5,
      }),
    ).toEqual(expected);
  });

  it('narrows to the root clinic only when it is known', async () => {
    const fake = createFakeBackend({ table: () => ({ data: [], error: null }) });
    for (const rootClinicId of ['root', null])
      await searchPatientsByNameOrPhone(fake.client as never, 'Mee', {
        columns: '*',
        rootClinicId,
        limit: 8,
      });
    expect(fake.queries.map((query) => query.filters.filter(([op]) => op === 'eq'))).toEqual([
      [['eq', 'clinic_id', 'root']],
      [],
    ]);
  });
});
