import { describe, expect, it } from 'vitest';
import { withDoctorTitle } from './doctorTitle';

describe('withDoctorTitle', () => {
  it.each([
    ['Arjun Menon', 'Dr. Arjun Menon'],
    ['Dr. Arjun Menon', 'Dr. Arjun Menon'],
    ['Dr Arjun Menon', 'Dr Arjun Menon'],
    ['dr. priya', 'dr. priya'],
    ['DR.PRIYA', 'DR.PRIYA'],
    ['Doctor Rao', 'Doctor Rao'],
    ['  Dr. Arjun  ', 'Dr. Arjun'],
    // Names that merely begin with the letters still get the title.
    ['Drew Barry', 'Dr. Drew Barry'],
    ['Draupadi Iyer', 'Dr. Draupadi Iyer'],
  ])('%s → %s', (name, shown) => {
    expect(withDoctorTitle(name)).toBe(shown);
  });
});
