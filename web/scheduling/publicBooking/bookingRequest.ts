// What a booking sends: the form's checks in the order the patient meets them, the notes
// that carry a coupon, the procedure's arguments and the WhatsApp messages that follow.
import type { BookingCampaign, BookingClinic } from './bookingAnswers';
import { PUBLIC_DURATION_MINUTES } from './publicFreeStarts';

export type Gender = '' | 'Male' | 'Female' | 'Other';

export interface BookingForm {
  name: string;
  phone: string;
  age: string;
  gender: Gender;
  date: string;
  time: string;
  notes: string;
}

export interface CouponState {
  ticked: boolean;
  code: string;
  valid: boolean;
}

export const EMPTY_FORM: BookingForm = {
  name: '',
  phone: '',
  age: '',
  gender: '',
  date: '',
  time: '',
  notes: '',
};

/** Keeps the digits of a phone, at most ten. */
export function phoneDigits(typed: string): string {
  return typed.replace(/\D/g, '').slice(0, 10);
}

/** Keeps an age of at most two digits. */
export function ageDigits(typed: string): string {
  return typed.replace(/\D/g, '').slice(0, 2);
}

export type BookingField = 'name' | 'age' | 'phone' | 'date' | 'time' | 'coupon';

/** Each field's failed check, as the message shown beside it, in the order the patient meets them. */
export function bookingProblems(
  form: BookingForm,
  coupon: CouponState,
): Partial<Record<BookingField, string>> {
  const problems: Partial<Record<BookingField, string>> = {};
  if (!form.name.trim()) problems.name = 'Please enter your full name.';
  if (!form.age) problems.age = 'Please enter your age.';
  if (!/^\d{10}$/.test(form.phone)) {
    problems.phone = 'Please enter a valid 10-digit WhatsApp number.';
  }
  if (!form.date) problems.date = 'Please select a date.';
  if (!form.time) problems.time = 'Please select a time slot.';
  if (coupon.ticked && (!coupon.code.trim() || !coupon.valid)) {
    problems.coupon = 'Enter a valid privilege card code before booking.';
  }
  return problems;
}

/** The first check the form fails, as the message shown; null when it may be sent. */
export function bookingProblem(form: BookingForm, coupon: CouponState): string | null {
  return Object.values(bookingProblems(form, coupon))[0] ?? null;
}

export function campaignTitle(campaign: BookingCampaign | null): string {
  return campaign?.name || 'Coupon';
}

/** The notes sent: the typed notes, and the coupon's offers when a code was applied. */
export function bookingNotes(
  notes: string,
  coupon: CouponState,
  campaign: BookingCampaign | null,
): string | null {
  if (coupon.ticked && campaign && campaign.offers.length > 0) {
    const offerNote = `${campaignTitle(campaign)} ${coupon.code.trim().toUpperCase()}: ${campaign.offers
      .map((offer) => offer.label)
      .join(', ')}`;
    return notes ? `${notes} | ${offerNote}` : offerNote;
  }
  return notes || null;
}

export function bookingArguments(
  clinic: BookingClinic,
  form: BookingForm,
  coupon: CouponState,
  campaign: BookingCampaign | null,
): Record<string, unknown> {
  return {
    p_clinic_id: clinic.clinic_id,
    p_name: form.name,
    p_phone: form.phone,
    p_age: form.age === '' ? null : Number(form.age),
    p_gender: form.gender || null,
    p_date: form.date,
    p_time: form.time,
    p_duration_minutes: PUBLIC_DURATION_MINUTES,
    p_notes: bookingNotes(form.notes, coupon, campaign),
  };
}

export interface BookingMessage {
  eventKey: 'appointment_booked' | 'new_online_booking_alert';
  recipient: string;
  variables: Record<string, string>;
}

/** The confirmation to the patient, then the alert to the clinic's phone and alert phone. */
export function bookingMessages(
  clinic: BookingClinic,
  alertPhone: string | null,
  form: BookingForm,
  coupon: CouponState,
): BookingMessage[] {
  const shared = {
    patient_name: form.name,
    clinic_name: clinic.clinic_name,
    date: form.date,
    time: form.time,
  };
  const code = coupon.code.trim().toUpperCase();
  const alert = {
    ...shared,
    contact_number: form.phone,
    privilege_note: coupon.ticked && code ? `Privilege Card ${code}` : '',
  };
  const messages: BookingMessage[] = [
    {
      eventKey: 'appointment_booked',
      recipient: form.phone,
      variables: { ...shared, contact_number: clinic.phone ?? 'the clinic' },
    },
  ];
  const alertRecipients = [clinic.phone, alertPhone].filter(
    (phone, index, all): phone is string => !!phone && all.indexOf(phone) === index,
  );
  for (const recipient of alertRecipients) {
    messages.push({ eventKey: 'new_online_booking_alert', recipient, variables: alert });
  }
  return messages;
}
