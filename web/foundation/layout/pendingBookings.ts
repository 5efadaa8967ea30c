import { backendClient } from '../backend/backendClient';
import type { BackendResult } from '../backend/types';
import {
  notificationWasSent,
  sendNotification,
  type NotificationVariables,
} from '../notifications/sendNotification';
import { formatTime12h, mapsSearchUrl, todayUtcKey } from './links';

/** A pending appointment as the bell lists it. */
export interface PendingBooking {
  id: string;
  patient_id: string | null;
  date: string;
  time: string | null;
  status: string;
  source: string | null;
  patients: { name: string | null; phone: string | null } | null;
  doctors: { name: string | null } | null;
}

/**
 * Every pending appointment of the clinic, whatever its source, soonest first, with the
 * columns the bell and its details sheet show.
 */
export function readPendingBookings(clinicId: string) {
  return backendClient
    .from<PendingBooking>('appointments')
    .select('id, patient_id, date, time, status, source, patients(name, phone), doctors(name)')
    .eq('clinic_id', clinicId)
    .eq('status', 'pending')
    .order('date', { ascending: true });
}

export interface PatientHistory {
  visitCount: number;
  lastVisit: string | null;
  ongoingCourse: string | null;
  nextVisit: { date: string; time: string | null } | null;
}

interface CasePaperRow {
  created_at: string;
  dental_chart: unknown;
}

interface UpcomingRow {
  date: string;
  time: string | null;
  status: string;
}

/** The procedure of the first chart entry still planned or under way, if any. */
function openProcedure(chart: unknown): string | null {
  if (!chart || typeof chart !== 'object') return null;
  for (const entry of Object.values(chart as Record<string, unknown>)) {
    if (!entry || typeof entry !== 'object') continue;
    const { procedure, planStatus } = entry as Record<string, unknown>;
    if (typeof procedure === 'string' && procedure && planStatus !== 'completed') return procedure;
  }
  return null;
}

/** The summary from the case papers (newest first) and the upcoming appointments (soonest first). */
export function summarizeHistory(
  casePapers: readonly CasePaperRow[],
  upcoming: readonly UpcomingRow[],
): PatientHistory {
  let ongoingCourse: string | null = null;
  for (const paper of casePapers) {
    ongoingCourse = openProcedure(paper.dental_chart);
    if (ongoingCourse) break;
  }
  const next = upcoming[0];
  return {
    visitCount: casePapers.length,
    lastVisit: casePapers[0]?.created_at ?? null,
    ongoingCourse,
    nextVisit: next ? { date: next.date, time: next.time } : null,
  };
}

/**
 * Reads what the details sheet tells about a patient; null when either read failed, since a
 * patient whose visits could not be read is not a new patient.
 */
export async function readPatientHistory(
  patientId: string,
  appointmentId: string,
): Promise<PatientHistory | null> {
  const [papers, upcoming] = await Promise.all([
    backendClient
      .from<CasePaperRow>('case_papers')
      .select('created_at, dental_chart')
      .eq('patient_id', patientId)
      .order('created_at', { ascending: false }),
    backendClient
      .from<UpcomingRow>('appointments')
      .select('date, time, status')
      .eq('patient_id', patientId)
      .neq('id', appointmentId)
      .in('status', ['pending', 'confirmed'])
      .gte('date', todayUtcKey())
      .order('date', { ascending: true }),
  ]);
  const error = papers.error ?? upcoming.error;
  if (error) {
    console.error("Could not read the patient's history:", error.message);
    return null;
  }
  return summarizeHistory(papers.data ?? [], upcoming.data ?? []);
}

export interface ClinicContact {
  clinicId: string | null;
  name: string;
  phone: string;
  address: string;
  locationLink: string;
}

/** The variables of the "appointment_confirmed" message. */
export function confirmationVariables(
  booking: PendingBooking,
  clinic: ClinicContact,
): NotificationVariables {
  return {
    patient_name: booking.patients?.name || 'Patient',
    clinic_name: clinic.name,
    date: booking.date,
    time: formatTime12h(booking.time),
    contact_number: clinic.phone || 'the clinic',
    location_link: clinic.locationLink || (clinic.address ? mapsSearchUrl(clinic.address) : ''),
  };
}

export type AcceptOutcome =
  | { kind: 'failed'; message: string }
  | { kind: 'confirmed'; notification: 'sent' | 'not-sent' | 'none' };

/**
 * Confirms the appointment and, when the patient has a phone, sends the confirmation.
 * The message counts as sent only when the send went through, neither refused nor skipped.
 */
export async function acceptBooking(
  booking: PendingBooking,
  clinic: ClinicContact,
): Promise<AcceptOutcome> {
  const update = await backendClient
    .from('appointments')
    .update({ status: 'confirmed' })
    .eq('id', booking.id);
  if (update.error) return { kind: 'failed', message: update.error.message };
  const phone = booking.patients?.phone;
  if (!phone || !clinic.clinicId) return { kind: 'confirmed', notification: 'none' };
  const result: BackendResult<unknown> = await sendNotification(
    clinic.clinicId,
    'appointment_confirmed',
    phone,
    confirmationVariables(booking, clinic),
  );
  return { kind: 'confirmed', notification: notificationWasSent(result) ? 'sent' : 'not-sent' };
}
