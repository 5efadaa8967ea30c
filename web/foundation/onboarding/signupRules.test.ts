import { describe, expect, it } from 'vitest';
import {
  accountDetailsProblem,
  changeWhatsappNumber,
  clinicSlug,
  clinicStepComplete,
  maskedEmail,
  numberLooksShort,
} from './signupRules';

const ID = '3f2a9c41-0000-4000-8000-000000000000';

describe('clinicSlug', () => {
  it.each([
    ['Bright Teeth & Co', 'bright-teeth-co-3f2a9c'],
    ['  Smile Dental  ', 'smile-dental-3f2a9c'],
    ['Dr. Rao’s   Clinic!!', 'dr-rao-s-clinic-3f2a9c'],
    ['--Apex--', 'apex-3f2a9c'],
    ['Clinic 24x7', 'clinic-24x7-3f2a9c'],
    ['&&& !!! ###', 'clinic-3f2a9c'],
    ['दंत चिकित्सा', 'clinic-3f2a9c'],
    ['Café Dentaire', 'caf-dentaire-3f2a9c'],
  ])('%j gives %s', (name, slug) => {
    expect(clinicSlug(name, ID)).toBe(slug);
  });
});

describe('the WhatsApp number field', () => {
  it.each([
    // typed, stored, other characters, short hint shown
    ['9876543210', '919876543210', false, false],
    ['98765 43210', '919876543210', true, true],
    ['+91-98765', '919198765', true, true],
    ['98765432101234', '919876543210', false, false],
    ['987654321', '91987654321', false, true],
    ['', '91', false, false],
    ['abc', '91', true, true],
  ])('%j stores %s', (typed, stored, flagged, short) => {
    const change = changeWhatsappNumber(typed);
    expect(change).toEqual({ stored, hadOtherCharacters: flagged });
    expect(numberLooksShort(change.stored, change.hadOtherCharacters)).toBe(short);
  });

  it('lets the clinic step continue only with 10 clean digits, a name and an address', () => {
    const base = {
      clinicName: 'Smile',
      whatsapp: '919876543210',
      hadOtherCharacters: false,
      address: 'MG Road',
    };
    expect(clinicStepComplete(base)).toBe(true);
    expect(clinicStepComplete({ ...base, hadOtherCharacters: true })).toBe(false);
    expect(clinicStepComplete({ ...base, whatsapp: '91987654321' })).toBe(false);
    expect(clinicStepComplete({ ...base, clinicName: '   ' })).toBe(false);
    expect(clinicStepComplete({ ...base, address: '' })).toBe(false);
  });
});

describe('the account form', () => {
  const good = { firstName: 'Asha', lastName: 'Rao', email: 'a@b.in', password: 'secret' };
  it.each([
    [{ ...good, firstName: ' ' }, 'Please enter your first and last name.'],
    [{ ...good, lastName: '' }, 'Please enter your first and last name.'],
    [{ ...good, email: '' }, 'Please enter your email address.'],
    [{ ...good, password: '12345' }, 'Password must be at least 6 characters.'],
    [
      { firstName: '', lastName: '', email: '', password: '' },
      'Please enter your first and last name.',
    ],
    [good, null],
  ])('%j → %s', (details, problem) => {
    expect(accountDetailsProblem(details)).toBe(problem);
  });
});

it('masks the e-mail as its first three characters and its domain', () => {
  expect(maskedEmail('asha.rao@clinic.in')).toBe('ash••••@clinic.in');
});
