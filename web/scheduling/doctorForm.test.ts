import { describe, expect, it } from 'vitest';
import { doctorFields, doctorFormProblems, EMPTY_DOCTOR_FORM, type DoctorForm } from './doctorForm';

const form = (changes: Partial<DoctorForm>): DoctorForm => ({
  ...EMPTY_DOCTOR_FORM,
  name: 'Arjun Menon',
  specialization: 'Endodontics',
  ...changes,
});

describe('doctorFormProblems', () => {
  it.each([
    [{}, {}],
    [{ phone: '9876543210', experienceYears: '12' }, {}],
    [{ experienceYears: '0' }, {}],
    [{ experienceYears: '70' }, {}],
    [{ phone: '12345' }, { phone: 'Enter a 10-digit phone number.' }],
    [{ phone: '98765432101' }, { phone: 'Enter a 10-digit phone number.' }],
    [{ experienceYears: '-3' }, { experienceYears: 'Enter whole years from 0 to 70.' }],
    [{ experienceYears: '2.5' }, { experienceYears: 'Enter whole years from 0 to 70.' }],
    [{ experienceYears: '71' }, { experienceYears: 'Enter whole years from 0 to 70.' }],
    [
      { phone: '123', experienceYears: '-1' },
      {
        phone: 'Enter a 10-digit phone number.',
        experienceYears: 'Enter whole years from 0 to 70.',
      },
    ],
  ])('%o → %o', (changes, problems) => {
    expect(doctorFormProblems(form(changes))).toEqual(problems);
  });

  it('writes the checked values as they were typed', () => {
    const fields = doctorFields(form({ phone: '9876543210', experienceYears: '12' }), null, 'c1');
    expect(fields).toMatchObject({ phone: '9876543210', experience_years: 12, clinic_id: 'c1' });
  });
});
