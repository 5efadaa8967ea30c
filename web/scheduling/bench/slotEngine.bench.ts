// Free starts for one doctor and one day with 10,000 appointments loaded in the clinic, as
// the booking form computes them (and the picker's 42 full-day checks).
// Run: npx vitest bench --run web/scheduling/bench
import { bench, describe } from 'vitest';
import { busyForForm, isDayDisabled, offersFor } from '../bookingModel';
import type { Appointment } from '../calendarModel';
import { monthGridDays } from '../calendarModel';
import { toLocalDateKey } from '../slotEngine';

const DOCTORS = ['d0', 'd1', 'd2', 'd3', 'd4'];
const first = new Date(2030, 0, 1);
const appointments: Appointment[] = Array.from({ length: 10_000 }, (_, i) => {
  const day = new Date(first.getFullYear(), first.getMonth(), first.getDate() + (i % 365));
  const slot = Math.floor(i / 365) % 22;
  return {
    id: `a${i}`,
    patient_id: `p${i % 2000}`,
    doctor_id: DOCTORS[i % DOCTORS.length],
    date: toLocalDateKey(day),
    time: `${String(9 + Math.floor(slot / 2)).padStart(2, '0')}:${slot % 2 ? '30' : '00'}`,
    duration_minutes: 30,
    status: i % 17 === 0 ? 'cancelled' : 'pending',
    source: i % 9 === 0 ? 'online' : 'walk-in',
    notes: null,
  };
});
const now = new Date(2029, 11, 1);
const today = new Date(2029, 11, 1);
const hours = {
  Monday: { open: '09:00', close: '20:00', hasBreak: true, breakStart: '13:00', breakEnd: '14:00' },
};

describe('booking form with 10,000 appointments', () => {
  bench('free starts of one day (busy list, slots and next free day)', () => {
    const busy = busyForForm(appointments, null);
    offersFor(hours, '2030-03-04', 'd1', 30, busy, now);
  });

  bench('the date picker: 42 days checked for a free start', () => {
    const busy = busyForForm(appointments, null);
    for (const day of monthGridDays(new Date(2030, 2, 1))) {
      isDayDisabled(day, today, hours, 'd1', 30, busy, now);
    }
  });
});
