import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { PatientPicker } from './PatientPicker';
import type { PatientMatch } from './patientSearch';

const search = vi.hoisted(() => ({ answer: vi.fn() }));
vi.mock('./patientSearch', () => ({
  searchPatients: (...args: unknown[]) => search.answer(...args),
}));

const meera: PatientMatch = { id: 'p1', name: 'Meera Iyer', phone: '9876543210' };

beforeEach(() => {
  search.answer.mockReset();
});

describe('PatientPicker', () => {
  it('says a failed search with Try again, never as no matches, and lists the answer once read', async () => {
    search.answer
      .mockResolvedValueOnce({ data: null, error: { message: 'database is locked' } })
      .mockResolvedValue({ data: [meera], error: null });
    const onChange = vi.fn();
    const user = userEvent.setup({ delay: null });
    render(
      <PatientPicker
        label="Patient"
        placeholder="Search patients"
        rootClinicId="c1"
        patient={null}
        onChange={onChange}
        search={{ minLength: 2, limit: 5, delayMs: 0 }}
      />,
    );
    await user.type(screen.getByLabelText('Patient'), 'Me');
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Could not search patients: database is locked',
    );
    expect(screen.queryByRole('listitem')).toBeNull();
    await user.click(screen.getByRole('button', { name: 'Try again' }));
    await user.click(await screen.findByRole('button', { name: /Meera Iyer/ }));
    expect(onChange).toHaveBeenCalledWith(meera);
    expect(search.answer.mock.calls).toEqual([
      ['Me', 'c1', 5],
      ['Me', 'c1', 5],
    ]);
  });
});
