import { describe, expect, it } from 'vitest';
import type { BookingCampaign, BookingClinic } from './bookingAnswers';
import { couponApplies, isDayDisabled, monthGrid } from './bookingCalendar';
import {
  bookingArguments,
  bookingMessages,
  bookingNotes,
  bookingProblem,
  EMPTY_FORM,
  type BookingForm,
} from './bookingRequest';

const clinic: BookingClinic = {
  clinic_id: 'c1',
  clinic_name: 'Smile Dental',
  tagline: null,
  phone: '9800000001',
  logo_url: null,
  operating_hours: null,
  doctor_count: 2,
};
const campaign: BookingCampaign = {
  campaign_id: 'k1',
  name: 'Privilege Card',
  description: null,
  valid_until: '2030-01-10T18:29:59.000Z',
  offers: [
    { id: 'o1', label: 'Free scaling' },
    { id: 'o2', label: '10% off fillings' },
  ],
};
const filled: BookingForm = {
  ...EMPTY_FORM,
  name: 'Asha Rao',
  phone: '9876543210',
  age: '0',
  date: '2030-01-08',
  time: '14:30',
};
const noCoupon = { ticked: false, code: '', valid: false };

describe('bookingProblem', () => {
  it.each([
    ['a blank name', { name: '  ' }, noCoupon, 'Please enter your full name.'],
    ['no age', { age: '' }, noCoupon, 'Please enter your age.'],
    [
      'a nine-digit phone',
      { phone: '987654321' },
      noCoupon,
      'Please enter a valid 10-digit WhatsApp number.',
    ],
    ['no date', { date: '' }, noCoupon, 'Please select a date.'],
    ['no time', { time: '' }, noCoupon, 'Please select a time slot.'],
    [
      'a ticked box without a code',
      {},
      { ticked: true, code: ' ', valid: false },
      'Enter a valid privilege card code before booking.',
    ],
    [
      'a code not confirmed',
      {},
      { ticked: true, code: 'ABC', valid: false },
      'Enter a valid privilege card code before booking.',
    ],
    [
      'the name first of several gaps',
      { name: '', phone: '', date: '' },
      noCoupon,
      'Please enter your full name.',
    ],
    ['an age of 0 and no coupon', {}, noCoupon, null],
    ['a confirmed code', {}, { ticked: true, code: 'PC-12345', valid: true }, null],
  ])('%s', (_name, change, coupon, message) => {
    expect(bookingProblem({ ...filled, ...change }, coupon)).toBe(message);
  });
});

describe('bookingNotes and bookingArguments', () => {
  const applied = { ticked: true, code: ' pc-12345 ', valid: true };
  it.each([
    ['typed notes alone', 'Tooth ache', noCoupon, campaign, 'Tooth ache'],
    ['no notes', '', noCoupon, campaign, null],
    [
      'a code with offers after the notes',
      'Tooth ache',
      applied,
      campaign,
      'Tooth ache | Privilege Card PC-12345: Free scaling, 10% off fillings',
    ],
    [
      'a code with offers and no notes',
      '',
      applied,
      campaign,
      'Privilege Card PC-12345: Free scaling, 10% off fillings',
    ],
    ['a campaign without offers keeps the notes', 'x', applied, { ...campaign, offers: [] }, 'x'],
    [
      'an unnamed campaign',
      '',
      applied,
      { ...campaign, name: '' },
      'Coupon PC-12345: Free scaling, 10% off fillings',
    ],
  ])('%s', (_name, notes, coupon, withCampaign, expected) => {
    expect(bookingNotes(notes, coupon, withCampaign)).toBe(expected);
  });

  it('sends the age as a number, no gender as null and always 30 minutes', () => {
    expect(bookingArguments(clinic, { ...filled, gender: '' }, noCoupon, null)).toEqual({
      p_clinic_id: 'c1',
      p_name: 'Asha Rao',
      p_phone: '9876543210',
      p_age: 0,
      p_gender: null,
      p_date: '2030-01-08',
      p_time: '14:30',
      p_duration_minutes: 30,
      p_notes: null,
    });
  });
});

describe('bookingMessages', () => {
  const recipients = (phone: string | null, alertPhone: string | null) =>
    bookingMessages({ ...clinic, phone }, alertPhone, filled, noCoupon).map(
      (m) => `${m.eventKey}>${m.recipient}`,
    );

  it.each([
    [
      'alert phone equal to the clinic phone',
      '9800000001',
      '9800000001',
      ['new_online_booking_alert>9800000001'],
    ],
    [
      'a different alert phone',
      '9800000001',
      '9811111111',
      ['new_online_booking_alert>9800000001', 'new_online_booking_alert>9811111111'],
    ],
    ['no clinic phone', null, '9811111111', ['new_online_booking_alert>9811111111']],
    ['neither phone', null, null, []],
  ])('%s', (_name, phone, alertPhone, alerts) => {
    expect(recipients(phone, alertPhone)).toEqual(['appointment_booked>9876543210', ...alerts]);
  });

  it('gives the time as chosen and the privilege note with the code in capitals', () => {
    const [booked, alert] = bookingMessages(clinic, null, filled, {
      ticked: true,
      code: 'pc-12345',
      valid: true,
    });
    expect(booked.variables).toEqual({
      patient_name: 'Asha Rao',
      clinic_name: 'Smile Dental',
      date: '2030-01-08',
      time: '14:30',
      contact_number: '9800000001',
    });
    expect(alert.variables).toMatchObject({
      contact_number: '9876543210',
      privilege_note: 'Privilege Card PC-12345',
    });
    const [withoutPhone] = bookingMessages({ ...clinic, phone: null }, null, filled, noCoupon);
    expect(withoutPhone.variables.contact_number).toBe('the clinic');
  });
});

describe('booking calendar', () => {
  it('shows 42 days from the Sunday on or before the first', () => {
    const grid = monthGrid(2030, 0); // 1 January 2030 is a Tuesday
    expect(grid).toHaveLength(42);
    expect(grid[0]).toEqual(new Date(2029, 11, 30));
    expect(grid[41]).toEqual(new Date(2030, 1, 9));
  });

  it('disables past days, and days after the campaign only while the coupon is ticked', () => {
    const today = new Date(2030, 0, 8, 15, 0);
    const end = { ...campaign, valid_until: new Date(2030, 0, 10, 23, 59, 59).toISOString() };
    expect(isDayDisabled(new Date(2030, 0, 7), today, false, end)).toBe(true);
    expect(isDayDisabled(new Date(2030, 0, 8), today, false, end)).toBe(false);
    expect(isDayDisabled(new Date(2030, 0, 10), today, true, end)).toBe(false);
    expect(isDayDisabled(new Date(2030, 0, 11), today, true, end)).toBe(true);
    expect(isDayDisabled(new Date(2030, 0, 11), today, false, end)).toBe(false);
    expect(couponApplies(end, new Date(2030, 0, 11))).toBe(false);
    expect(couponApplies(end, null)).toBe(true);
    expect(couponApplies({ ...end, valid_until: null }, new Date(2031, 0, 1))).toBe(true);
    expect(couponApplies(null, null)).toBe(false);
  });
});
