// Today's schedule rows: what each shows and the reminder a receptionist can send.
import { whatsappChatUrl } from '../../foundation/layout/links';
import { embeddedPatientName, embeddedPatientPhone } from './dashboardFigures';
import { inPeriod, type Row } from './dashboardPeriods';

/** Roles that may start a case paper from the schedule. */
export const CASE_PAPER_ROLES: readonly string[] = [
  'admin',
  'doctor',
  'in_house_doctor',
  'associate',
  'consultant',
];

function text(value: unknown): string | null {
  return typeof value === 'string' && value ? value : null;
}

/** The appointments dated today, in the order loaded. */
export function todaysAppointments(appointments: readonly Row[], now: Date): Row[] {
  return appointments.filter((row) => inPeriod(row, 'today', now));
}

export function schedulePatientName(row: Row): string {
  return embeddedPatientName(row) ?? text(row.patient_name) ?? 'Patient';
}

export function scheduleReason(row: Row): string {
  return text(row.notes) ?? text(row.reason) ?? 'Consultation';
}

/** The stored start as HH:MM, or null when none is stored. */
export function scheduleTime(row: Row): string | null {
  const time = text(row.time) ?? text(row.appointment_time) ?? text(row.start_time);
  return time ? time.slice(0, 5) : null;
}

export function scheduleStatusChip(row: Row): string {
  if (row.checked_in_at) return 'Checked In';
  const status = text(row.status);
  if (!status) return 'Scheduled';
  const lower = status.toLowerCase();
  if (lower === 'confirmed') return 'Confirmed';
  if (lower === 'pending') return 'Pending';
  return status;
}

/** A click-to-chat reminder for the row's patient, or null without a phone. */
export function reminderUrl(row: Row): string | null {
  const phone = embeddedPatientPhone(row);
  if (!phone) return null;
  const message = `Hi ${embeddedPatientName(row) ?? 'Patient'}, this is a reminder for your appointment on ${text(row.date) ?? ''} at ${text(row.time) ?? ''}. See you soon!`;
  return whatsappChatUrl(phone, message);
}
