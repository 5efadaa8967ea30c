import { describe, expect, it } from 'vitest';
import {
  bookingAgain,
  bookingToEdit,
  busyForForm,
  checkBooking,
  confirmedMessage,
  offersFor,
  reminderLink,
  type BookingValues,
} from './bookingModel';
import type { Appointment } from './calendarModel';
import { amountDue, patientCity, patientNumber, placePopover } from './popoverModel';

const longAgo = new Date(2029, 0, 1, 8, 0);
const base: BookingValues = {
  name: 'Meera',
  phone: '9876543210',
  age: '34',
  gender: 'female',
  doctor_id: 'd1',
  date: '2030-01-07',
  time: '10:00',
  status: 'pending',
  source: 'walk-in',
  notes: '',
};

function appointment(fields: Partial<Appointment>): Appointment {
  return {
    id: 'a1',
    patient_id: 'p1',
    doctor_id: 'd1',
    date: '2030-01-07',
    time: '10:00',
    duration_minutes: 30,
    status: 'pending',
    source: 'walk-in',
    notes: null,
    ...fields,
  };
}

describe('checkBooking', () => {
  it.each([
    ['a 9-digit phone', { phone: '987654321' }, false, 'Phone number must be exactly 10 digits.'],
    ['an age of 0', { age: '0' }, false, 'Age must be between 1 and 99.'],
    ['no age', { age: '' }, false, 'Age must be between 1 and 99.'],
    ['no time', { time: '' }, false, 'Please pick an appointment time.'],
    ['an edit skips the patient checks', { phone: '', age: '' }, true, null],
    ['a full form', {}, false, null],
  ])('%s', (_name, changes, editing, expected) => {
    expect(checkBooking({ ...base, ...changes }, editing)).toBe(expected);
  });
});

describe('the offers of the form', () => {
  const offered = (busy: Appointment[], editingId: string | null = null, duration = 30) =>
    offersFor(null, '2030-01-07', 'd1', duration, busyForForm(busy, editingId), longAgo).starts;

  it.each([
    ['a cancelled appointment still blocks its start', { status: 'cancelled' }, true],
    ['a no-show still blocks its start', { status: 'no_show' }, true],
    ['a pending online booking does not block', { source: 'online' }, false],
    ['a confirmed online booking blocks', { source: 'online', status: 'confirmed' }, true],
  ])('%s', (_name, fields, blocked) => {
    expect(offered([appointment(fields)]).includes('10:00')).toBe(!blocked);
  });

  it('offers the edited appointment its own time', () => {
    const own = appointment({ id: 'edited', time: '10:00', duration_minutes: 60 });
    expect(offered([own], 'edited', 60)).toContain('10:00');
    expect(offered([own], null, 60)).not.toContain('10:00');
  });

  it('finds the next day when the chosen one is full', () => {
    const fullDay = appointment({ time: '09:00', duration_minutes: 660 });
    const offers = offersFor(null, '2030-01-07', 'd1', 30, [fullDay], longAgo);
    expect(offers.starts).toEqual([]);
    expect(offers.next?.time).toBe('09:00');
    expect(offers.next?.date.getDate()).toBe(8);
  });

  it('offers nothing without a doctor or a date', () => {
    expect(offersFor(null, '', 'd1', 30, [], longAgo)).toEqual({ starts: [], next: null });
    expect(offersFor(null, '2030-01-07', '', 30, [], longAgo)).toEqual({ starts: [], next: null });
  });
});

describe('the form openings', () => {
  it('edits with the stored values, the custom time mode and the stored duration', () => {
    const form = bookingToEdit(
      appointment({ time: '09:15:00', duration_minutes: 45, status: 'confirmed', notes: 'Pain' }),
    );
    expect(form.values).toMatchObject({
      time: '09:15',
      status: 'confirmed',
      notes: 'Pain',
      age: '',
    });
    expect(form.timeMode).toBe('custom');
    expect(form.duration).toBe(45);
  });

  it('books again with the source kept, the patient stored age and a pending status', () => {
    const form = bookingAgain(
      appointment({ source: 'online', status: 'confirmed', notes: 'x' }),
      { id: 'p1', name: 'Meera', phone: '9876543210', age: 34, gender: 'female' },
      new Date(2030, 1, 1),
    );
    expect(form.values).toMatchObject({
      source: 'online',
      status: 'pending',
      notes: '',
      age: '34',
      gender: 'female',
      date: '2030-02-01',
      time: '',
    });
    expect(form.patientId).toBe('p1');
  });
});

describe('messages and links', () => {
  const clinic = { name: 'Smile', phone: '', address: 'MG Road, Pune', locationLink: '' };
  it('confirms with the maps search of the address when no location link is set', () => {
    const vars = confirmedMessage(appointment({ time: '14:30', patients: null }), clinic);
    expect(vars).toEqual({
      patient_name: 'Patient',
      clinic_name: 'Smile',
      date: '2030-01-07',
      time: '2:30 PM',
      contact_number: 'the clinic',
      location_link: 'https://www.google.com/maps/search/?api=1&query=MG%20Road%2C%20Pune',
    });
  });

  it.each([
    ['9876543210', 'https://wa.me/919876543210?'],
    ['919876543210', 'https://wa.me/919876543210?'],
    ['9123456789', 'https://wa.me/919123456789?'],
  ])('reminds %s through click-to-chat', (phone, prefix) => {
    const link = reminderLink(appointment({ patients: { name: 'Meera', phone } }), phone, 'Smile');
    expect(link.startsWith(prefix)).toBe(true);
    expect(decodeURIComponent(link.split('text=')[1])).toBe(
      'Hi Meera, this is a reminder for your appointment at Smile on 2030-01-07 at 10:00. See you soon!',
    );
  });
});

describe('the popover summary', () => {
  it.each([
    ['no invoices', [], [], [], null],
    [
      'all paid',
      [{ id: 'i1', status: 'paid', total_amount: 1000 }],
      [],
      [{ invoice_id: 'i1', amount: 1000 }],
      0,
    ],
    ['a draft counts for nothing', [{ id: 'i1', status: 'draft', total_amount: 500 }], [], [], 0],
    [
      'a percent and a fixed discount and a part payment',
      [{ id: 'i1', status: 'pending', total_amount: '1000' }],
      [
        { invoice_id: 'i1', discount_type: 'percent', amount: 10 },
        { invoice_id: 'i1', discount_amount: 100 },
      ],
      [{ invoice_id: 'i1', amount: 300 }],
      500,
    ],
    [
      'overpaid counts as 0',
      [{ id: 'i1', status: 'pending', total_amount: 100 }],
      [],
      [{ invoice_id: 'i1', amount: 300 }],
      0,
    ],
    [
      'a total that is no number',
      [{ id: 'i1', status: 'pending', total_amount: 'abc' }],
      [],
      [],
      0,
    ],
  ])('amount due: %s', (_name, invoices, discounts, payments, expected) => {
    expect(amountDue(invoices, discounts, payments)).toBe(expected);
  });

  it.each([
    [{ id: 'p', city: 'Pune' }, 'Pune'],
    [{ id: 'p', address: '12 MG Road, Camp , Pune ' }, 'Pune'],
    [{ id: 'p', address: 'Pune, ,' }, 'Pune'],
    [{ id: 'p' }, null],
  ])('city of %o', (patient, expected) => {
    expect(patientCity(patient)).toBe(expected);
  });

  it.each([
    [{ id: 'abcdef123456', patient_code: 'PC-7' }, 'PC-7'],
    [{ id: 'abcdef123456' }, '#ABCDEF12'],
    [null, '—'],
  ])('patient number of %o', (patient, expected) => {
    expect(patientNumber(patient, null)).toBe(expected);
  });

  it.each([
    [
      'centred under the element',
      { left: 500, top: 100, width: 100, bottom: 140 },
      { left: 398, top: 148 },
    ],
    [
      'kept inside the left edge',
      { left: 0, top: 100, width: 40, bottom: 140 },
      { left: 12, top: 148 },
    ],
    [
      'kept inside the right edge',
      { left: 980, top: 100, width: 40, bottom: 140 },
      { left: 708, top: 148 },
    ],
    [
      'moved up near the bottom',
      { left: 500, top: 600, width: 100, bottom: 640 },
      { left: 398, top: 144 },
    ],
    [
      'never above the top',
      { left: 500, top: 300, width: 100, bottom: 340 },
      { left: 398, top: 12 },
    ],
  ])('placement %s', (_name, anchor, expected) => {
    expect(placePopover(anchor, { width: 1024, height: 768 })).toEqual(expected);
  });
});
