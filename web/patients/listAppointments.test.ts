// The list's lean appointment reads: the Today's tab's rows (the day's patients and all their
// appointments) and the All tab's rows give, for the patients they show, the same last visits
// and the same day's patients as every appointment of the branch with every column.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { covers, readListAppointments } from './listAppointments';
import { lastVisits, patientsBookedOn, type AppointmentRow } from './patientRecords';

const store = vi.hoisted(() => ({
  rows: [] as Record<string, unknown>[],
  reads: [] as string[][],
}));

const pick = (row: Record<string, unknown>, columns: string[]) =>
  Object.fromEntries(columns.map((column) => [column, row[column]]));

vi.mock('./patientData', () => ({
  readBranchAppointments: async (clinicId: string) => ({
    data: store.rows
      .filter((row) => row.clinic_id === clinicId)
      .map((row) => pick(row, ['patient_id', 'date', 'time']))
      .sort((a, b) => String(a.patient_id).localeCompare(String(b.patient_id))),
    error: null,
  }),
  readBranchDayPatients: async (clinicId: string, date: string) => ({
    data: store.rows
      .filter((row) => row.clinic_id === clinicId && row.date === date)
      .map((row) => pick(row, ['patient_id'])),
    error: null,
  }),
  readPatientsAppointments: async (clinicId: string, ids: string[]) => {
    store.reads.push(ids);
    return {
      data: store.rows
        .filter((row) => row.clinic_id === clinicId && ids.includes(String(row.patient_id)))
        .map((row) => pick(row, ['patient_id', 'date', 'time'])),
      error: null,
    };
  },
}));

const DAY = '2030-06-15';

beforeEach(() => {
  store.reads = [];
  // 20,000 appointments of 3,000 patients over three years, two branches, some on the day.
  store.rows = Array.from({ length: 20_000 }, (_, i) => {
    const day = new Date(2028, 5, 15 + Math.floor(i / 18));
    const key = i % 61 === 0 ? DAY : day.toISOString().slice(0, 10);
    return {
      id: `a${i}`,
      clinic_id: i % 9 === 0 ? 'other' : 'branch',
      patient_id: `p${(i * 7) % 3000}`,
      doctor_id: 'd1',
      date: key,
      time: i % 5 === 0 ? null : `${String(9 + (i % 9)).padStart(2, '0')}:30`,
      status: i % 4 ? 'completed' : 'cancelled',
      patients: { name: 'x', phone: '1' },
    };
  });
});

describe('the patient list from its lean reads', () => {
  it("gives the day's patients and their last visits as every row did", async () => {
    const whole = store.rows.filter((row) => row.clinic_id === 'branch') as AppointmentRow[];
    const day = await readListAppointments('branch', { kind: 'day', date: DAY });
    const booked = patientsBookedOn(day.data ?? [], DAY);
    expect(booked).toEqual(patientsBookedOn(whole, DAY));
    expect(booked.size).toBeGreaterThan(200);
    // More patients than one read may name: read in parts.
    expect(store.reads.length).toBeGreaterThan(1);
    expect(store.reads.every((ids) => ids.length <= 150)).toBe(true);
    const last = lastVisits(day.data ?? []);
    const expected = lastVisits(whole);
    for (const id of booked) expect(last.get(id)).toBe(expected.get(id));

    const all = await readListAppointments('branch', { kind: 'all' });
    expect(lastVisits(all.data ?? [])).toEqual(expected);
  });

  it.each([
    [{ kind: 'all' }, { kind: 'day', date: DAY }, true],
    [{ kind: 'day', date: DAY }, { kind: 'day', date: DAY }, true],
    [{ kind: 'day', date: DAY }, { kind: 'day', date: '2030-06-16' }, false],
    [{ kind: 'day', date: DAY }, { kind: 'all' }, false],
  ] as const)('rows for %j serve %j: %s', (held, needed, expected) => {
    expect(covers(held, needed)).toBe(expected);
  });
});
