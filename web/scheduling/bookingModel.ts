// The booking form's values, its five openings, its checks, the starts it offers and the
// messages a booking sends. No React and no I/O.

import type { Appointment, Doctor } from './calendarModel';
import { formatTime12h, mapsSearchUrl, whatsappChatUrl } from '../foundation/layout/links';
import { addDays, isPendingOnline } from './calendarModel';
import {
  findNextAvailableSlot,
  getFreeSlots,
  toLocalDateKey,
  type NextSlot,
  type OperatingHours,
} from './slotEngine';

export interface BookingValues {
  name: string;
  phone: string;
  age: string;
  gender: string;
  doctor_id: string;
  date: string;
  time: string;
  status: string;
  source: string;
  notes: string;
}

export type TimeMode = 'available' | 'custom';

export interface BookingFormState {
  values: BookingValues;
  editing: Appointment | null;
  patientId: string | null;
  timeMode: TimeMode;
  duration: number;
  /** First day of the month the date picker shows. */
  pickerMonth: Date;
}

export interface PatientRecord {
  id: string;
  name?: string | null;
  phone?: string | null;
  age?: number | null;
  gender?: string | null;
}

const EMPTY_VALUES: BookingValues = {
  name: '',
  phone: '',
  age: '',
  gender: '',
  doctor_id: '',
  date: '',
  time: '',
  status: 'pending',
  source: 'walk-in',
  notes: '',
};

function monthOf(date: Date): Date {
  return new Date(date.getFullYear(), date.getMonth(), 1);
}

/** A local YYYY-MM-DD key read back as that day's local midnight. */
export function dateFromKey(key: string): Date | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(key);
  if (!match) return null;
  return new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
}

function patientFields(patient: PatientRecord | null) {
  return {
    name: patient?.name ?? '',
    phone: patient?.phone ?? '',
    age: patient?.age != null ? String(patient.age) : '',
    gender: patient?.gender ?? '',
  };
}

export function newBooking(today: Date): BookingFormState {
  return {
    values: { ...EMPTY_VALUES, date: toLocalDateKey(today) },
    editing: null,
    patientId: null,
    timeMode: 'available',
    duration: 30,
    pickerMonth: monthOf(today),
  };
}

export function bookingAtCell(day: Date, time: string): BookingFormState {
  return {
    values: { ...EMPTY_VALUES, date: toLocalDateKey(day), time },
    editing: null,
    patientId: null,
    timeMode: 'custom',
    duration: 30,
    pickerMonth: monthOf(day),
  };
}

/** For a patient handed over by another page; without a record the form opens empty. */
export function bookingForPatient(patient: PatientRecord | null, today: Date): BookingFormState {
  const form = newBooking(today);
  if (!patient) return form;
  return { ...form, values: { ...form.values, ...patientFields(patient) }, patientId: patient.id };
}

export function bookingToEdit(appointment: Appointment): BookingFormState {
  const day = dateFromKey(appointment.date) ?? new Date();
  return {
    values: {
      name: appointment.patients?.name ?? '',
      phone: appointment.patients?.phone ?? '',
      age: '',
      gender: '',
      doctor_id: appointment.doctor_id ?? '',
      date: appointment.date,
      time: (appointment.time ?? '').slice(0, 5),
      status: appointment.status,
      source: appointment.source ?? 'walk-in',
      notes: appointment.notes ?? '',
    },
    editing: appointment,
    patientId: null,
    timeMode: 'custom',
    duration: appointment.duration_minutes ?? 30,
    pickerMonth: monthOf(day),
  };
}

export function bookingAgain(
  appointment: Appointment,
  patient: PatientRecord | null,
  today: Date,
): BookingFormState {
  return {
    values: {
      ...EMPTY_VALUES,
      ...patientFields(patient),
      doctor_id: appointment.doctor_id ?? '',
      date: toLocalDateKey(today),
      source: appointment.source ?? 'walk-in',
    },
    editing: null,
    patientId: patient?.id ?? appointment.patient_id,
    timeMode: 'available',
    duration: appointment.duration_minutes ?? 30,
    pickerMonth: monthOf(today),
  };
}

export const digitsOnly = (text: string, max: number) => text.replace(/\D/g, '').slice(0, max);

/** The first failure of the form's own checks, before anything is written. */
export function checkBooking(values: BookingValues, editing: boolean): string | null {
  if (!editing) {
    if (!/^\d{10}$/.test(values.phone)) return 'Phone number must be exactly 10 digits.';
    const age = parseInt(values.age, 10);
    if (!values.age || !Number.isFinite(age) || age < 1 || age > 99) {
      return 'Age must be between 1 and 99.';
    }
  }
  if (!values.time) return 'Please pick an appointment time.';
  return null;
}

export function ageOrNull(age: string): number | null {
  const n = parseInt(age, 10);
  return age.trim() && Number.isFinite(n) ? n : null;
}

/**
 * What blocks the form's offers: every appointment of the clinic but online bookings still
 * pending and, while editing, the edited appointment itself (so its own time stays offered).
 */
export function busyForForm(
  appointments: readonly Appointment[],
  editingId: string | null,
): Appointment[] {
  return appointments.filter((a) => !isPendingOnline(a) && a.id !== editingId);
}

export interface BusyRange {
  from: string;
  to: string | null;
}

/** How many days from the chosen one the form looks for the next free start. */
const NEXT_SLOT_DAYS = 14;

/**
 * The days whose bookings the form's offers need: today and every day ahead (the picker
 * marks them), and before today the chosen day and those its next free start is looked for
 * in. `to` null: no end.
 */
export function busyRanges(chosenKey: string, todayKey: string): BusyRange[] {
  const chosen = dateFromKey(chosenKey);
  if (!chosen || chosenKey >= todayKey) return [{ from: todayKey, to: null }];
  const last = toLocalDateKey(addDays(chosen, NEXT_SLOT_DAYS - 1));
  if (last >= todayKey) return [{ from: chosenKey, to: null }];
  return [
    { from: chosenKey, to: last },
    { from: todayKey, to: null },
  ];
}

export interface Offers {
  starts: string[];
  next: NextSlot | null;
}

export function offersFor(
  hours: OperatingHours,
  date: string,
  doctorId: string,
  duration: number,
  busy: readonly Appointment[],
  now: Date = new Date(),
): Offers {
  const day = dateFromKey(date);
  if (!doctorId || !day) return { starts: [], next: null };
  const starts = getFreeSlots(hours, day, doctorId, duration, busy, now);
  if (starts.length > 0) return { starts, next: null };
  return {
    starts,
    next: findNextAvailableSlot(hours, day, doctorId, duration, busy, NEXT_SLOT_DAYS, now),
  };
}

/** A picker day is off before today, or when the chosen doctor has no free start on it. */
export function isDayDisabled(
  day: Date,
  today: Date,
  hours: OperatingHours,
  doctorId: string,
  duration: number,
  busy: readonly Appointment[],
  now: Date = new Date(),
): { disabled: boolean; full: boolean } {
  if (toLocalDateKey(day) < toLocalDateKey(today)) return { disabled: true, full: false };
  if (!doctorId) return { disabled: false, full: false };
  const full = getFreeSlots(hours, day, doctorId, duration, busy, now).length === 0;
  return { disabled: full, full };
}

export interface ClinicInfo {
  name: string;
  phone: string;
  address: string;
  locationLink: string;
}

type Variables = Record<string, string>;

export function bookedMessage(values: BookingValues, clinic: ClinicInfo): Variables {
  return {
    patient_name: values.name,
    clinic_name: clinic.name,
    date: values.date,
    time: formatTime12h(values.time),
    contact_number: clinic.phone || 'the clinic',
  };
}

export function doctorAlertMessage(
  values: BookingValues,
  doctor: Pick<Doctor, 'name'>,
  clinic: ClinicInfo,
): Variables {
  return {
    doctor_name: doctor.name,
    patient_name: values.name,
    clinic_name: clinic.name,
    date: values.date,
    time: formatTime12h(values.time),
  };
}

export function confirmedMessage(appointment: Appointment, clinic: ClinicInfo): Variables {
  return {
    patient_name: appointment.patients?.name || 'Patient',
    clinic_name: clinic.name,
    date: appointment.date,
    time: formatTime12h(appointment.time),
    contact_number: clinic.phone || 'the clinic',
    location_link: clinic.locationLink || (clinic.address ? mapsSearchUrl(clinic.address) : ''),
  };
}

/** WhatsApp click-to-chat with the prepared reminder text. */
export function reminderLink(appointment: Appointment, phone: string, clinicName: string): string {
  const text =
    `Hi ${appointment.patients?.name ?? ''}, this is a reminder for your appointment at ` +
    `${clinicName} on ${appointment.date} at ${appointment.time ?? ''}. See you soon!`;
  return whatsappChatUrl(phone, text);
}
