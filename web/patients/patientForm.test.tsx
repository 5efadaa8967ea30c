import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ageFromDateOfBirth, blankPatientForm, patientRowFromForm } from './patientForm';
import { previewImportText, previewRowToPatient } from './patientCsv';
import { PatientFormDialog } from './PatientFormDialog';
import type { PatientRow } from './patientRecords';

vi.mock('./patientData', () => ({
  insertPatient: vi.fn(async (row: Record<string, unknown>) => ({
    data: { id: 'new', ...row },
    error: null,
  })),
  updatePatient: vi.fn(async () => ({ data: [], error: null })),
}));

const originalZone = process.env.TZ;
afterEach(() => {
  process.env.TZ = originalZone;
});

describe('ageFromDateOfBirth', () => {
  const now = new Date(2025, 2, 15);
  it.each([
    ['2012-03-15', 13], // birthday today
    ['2012-03-16', 12], // birthday tomorrow
    ['2000-02-29', 25],
    ['2025-03-16', null], // in the future
    ['', null],
    ['2025-02-30', null],
  ])('%s gives %s', (dob, age) => {
    expect(ageFromDateOfBirth(dob, now)).toBe(age);
  });

  it('counts a 29 February birthday as not yet come on 28 February', () => {
    expect(ageFromDateOfBirth('2000-02-29', new Date(2025, 1, 28))).toBe(24);
  });
});

describe('registered_at', () => {
  it.each(['Asia/Kolkata', 'America/New_York'])(
    'is the UTC start of the chosen day in %s',
    (zone) => {
      process.env.TZ = zone;
      const form = { ...blankPatientForm(new Date()), registeredDate: '2025-01-05' };
      expect(patientRowFromForm(form, { rootClinicId: 'c1', now: new Date() }).registered_at).toBe(
        '2025-01-05T00:00:00.000Z',
      );
    },
  );
});

type Fill = Partial<Record<'name' | 'phone' | 'age' | 'gender' | 'address', string>>;
const GOOD: Fill = {
  name: 'Asha',
  phone: '9876543210',
  age: '30',
  gender: 'female',
  address: 'Pune',
};

function openForm(rootClinicId: string | null = 'c1') {
  const onSavedAndNext = vi.fn();
  render(
    <PatientFormDialog
      editing={null}
      rootClinicId={rootClinicId}
      onClose={() => undefined}
      onSaved={() => undefined}
      onSavedAndNext={onSavedAndNext}
    />,
  );
  return onSavedAndNext;
}

function fill(values: Fill) {
  const set = (element: HTMLElement, value: string) =>
    fireEvent.change(element, { target: { value } });
  if (values.name !== undefined) set(screen.getByLabelText('Full Name'), values.name);
  if (values.phone !== undefined) set(screen.getByLabelText('Phone Number'), values.phone);
  if (values.age !== undefined) set(screen.getByPlaceholderText('Age'), values.age);
  if (values.gender !== undefined) set(screen.getByLabelText('Gender'), values.gender);
  if (values.address !== undefined) set(screen.getByLabelText('Address'), values.address);
}

describe('savePatient checks, through "Save & add another"', () => {
  it.each<[string, Fill, string | null, string]>([
    [
      'clinic unknown',
      GOOD,
      null,
      'Still loading clinic info — please wait a moment and try again.',
    ],
    ['blank name', { ...GOOD, name: '   ' }, 'c1', 'Name is required.'],
    [
      'nine digits',
      { ...GOOD, phone: '987654321' },
      'c1',
      'Phone number must be exactly 10 digits.',
    ],
    ['no gender', { ...GOOD, gender: '' }, 'c1', 'Please select a gender.'],
    ['blank address', { ...GOOD, address: ' ' }, 'c1', 'Address is required.'],
    ['no age', { ...GOOD, age: '' }, 'c1', 'Age is required.'],
    ['age 121', { ...GOOD, age: '121' }, 'c1', 'Age must be between 0 and 120.'],
    ['negative age', { ...GOOD, age: '-1' }, 'c1', 'Age must be between 0 and 120.'],
  ])('%s', async (_what, values, clinic, message) => {
    const next = openForm(clinic);
    fill(values);
    fireEvent.click(screen.getByRole('button', { name: 'Save & add another' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(message);
    expect(next).not.toHaveBeenCalled();
  });

  it('keeps only 10 digits of a typed phone, and a good form saves and empties', async () => {
    const next = openForm();
    fill({ ...GOOD, phone: '98-765 43210 99', age: '0' });
    expect(screen.getByLabelText('Phone Number')).toHaveValue('9876543210');
    fireEvent.click(screen.getByRole('button', { name: 'Save & add another' }));
    await waitFor(() => expect(next).toHaveBeenCalledTimes(1));
    expect(screen.getByLabelText('Full Name')).toHaveValue('');
    const { insertPatient } = await import('./patientData');
    expect(insertPatient).toHaveBeenCalledWith(
      expect.objectContaining({ name: 'Asha', age: 0, treatment: 'General', clinic_id: 'c1' }),
    );
  });
});

describe('the stored gender in the edit form', () => {
  it.each([
    ['Male', 'male'],
    [' FEMALE ', 'female'],
    ['other', 'other'],
  ])('opens %j as %j, ready to save', (stored, shown) => {
    render(
      <PatientFormDialog
        editing={{ id: 'p1', name: 'Asha', phone: '9876543210', gender: stored } as PatientRow}
        rootClinicId="c1"
        onClose={() => undefined}
        onSaved={() => undefined}
        onSavedAndNext={() => undefined}
      />,
    );
    expect(screen.getByLabelText('Gender')).toHaveValue(shown);
  });

  it.each([
    ['Male', 'male'],
    ['FEMALE', 'female'],
    ['M', 'M'],
    ['', null],
  ])('an imported %j is stored as %j', (cell, stored) => {
    const { rows } = previewImportText(`Name,Phone,Gender\nAsha,9876543210,${cell}`);
    expect(previewRowToPatient(rows![0], 'c1').gender).toBe(stored);
  });
});
