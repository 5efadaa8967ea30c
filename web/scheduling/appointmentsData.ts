// Reads and writes of the appointments page, through the one backend client.

import { backendClient } from '../foundation/backend/backendClient';
import { searchPatientsByNameOrPhone } from '../foundation/backend/patientSearch';
import type { BackendError, BackendResult } from '../foundation/backend/types';
import { UNASSIGNED_KEY, type Appointment, type DayRange, type Doctor } from './calendarModel';
import type { PatientRecord } from './bookingModel';
import type { InvoiceRow, MoneyRow, PatientRow } from './popoverModel';
import type { OperatingHours } from './slotEngine';

export interface ClinicSettingsRow {
  clinic_name?: string | null;
  phone?: string | null;
  address?: string | null;
  location_link?: string | null;
  operating_hours?: OperatingHours;
}

type Result = { error: BackendError | null };

/** Rows of a read, or the error that kept them; a cancelled read answers `aborted`. */
export type Read<T> = { rows: T; error: null } | { rows: null; error: BackendError };

/** Logs a failed read; a cancelled one was given up on purpose. */
function logFailure(error: BackendError, what: string) {
  if (error.code !== 'aborted') console.error(`Could not load ${what}:`, error.message);
}

function readOf<T>(data: T | null, error: BackendError | null, what: string): Read<T> {
  if (!error) return { rows: data as T, error: null };
  logFailure(error, what);
  return { rows: null, error };
}

/** What the views draw of an appointment and the popover acts on. */
const SHOWN_COLUMNS =
  'id, patient_id, doctor_id, date, time, duration_minutes, status, source, notes, ' +
  'cancellation_reason, patients(name, phone), doctors(name)';

/** The clinic's appointments dated within the days, with these columns. */
function withinDays<T>(clinicId: string, days: DayRange, columns: string, signal: AbortSignal) {
  return backendClient
    .from<T>('appointments')
    .select(columns)
    .eq('clinic_id', clinicId)
    .gte('date', days.from)
    .lte('date', days.to)
    .abortSignal(signal);
}

/** The clinic's appointments dated within the days, oldest first. */
export async function loadAppointments(
  clinicId: string,
  days: DayRange,
  signal: AbortSignal,
): Promise<Read<Appointment[]>> {
  const { data, error } = await withinDays<Appointment>(
    clinicId,
    days,
    SHOWN_COLUMNS,
    signal,
  ).order('date', { ascending: true });
  return readOf(data, error, 'appointments');
}

/** A day of the month view: how many appointments the doctor filter shows, and the first. */
export interface MonthDay {
  date: string;
  count: number;
  cards: Appointment[];
}

/** The cards a day of the month view draws; the others are counted in "+N more". */
export const MONTH_CARDS = 2;

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

/** The days of an answer of `calendar_days`, or null when it is not one. */
function monthDaysOf(data: unknown): MonthDay[] | null {
  const days = isRecord(data) ? data.days : null;
  if (!Array.isArray(days)) return null;
  const out: MonthDay[] = [];
  for (const day of days) {
    if (!isRecord(day) || typeof day.date !== 'string' || typeof day.count !== 'number')
      return null;
    if (
      !Array.isArray(day.cards) ||
      !day.cards.every((card) => isRecord(card) && typeof card.id === 'string')
    )
      return null;
    out.push({ date: day.date, count: day.count, cards: day.cards as unknown as Appointment[] });
  }
  return out;
}

/**
 * Of each day within the days, the appointments the filter shows as the server counts them
 * (those of the `hidden` team entries left out) and the first MONTH_CARDS of them, for the
 * caller's current clinic: what the month view draws, not every row of its 42 days.
 */
export async function loadMonthDays(
  days: DayRange,
  hidden: readonly string[],
  signal: AbortSignal,
): Promise<Read<MonthDay[]>> {
  const { data, error } = await backendClient.rpc(
    'calendar_days',
    { p_from: days.from, p_to: days.to, p_hidden: hidden, p_cards: MONTH_CARDS },
    { signal },
  );
  if (error) return readOf<MonthDay[]>(null, error, 'the days of the month');
  const read = monthDaysOf(data);
  if (read) return { rows: read, error: null };
  return readOf<MonthDay[]>(null, { message: 'The days came back unreadable.' }, 'the month');
}

/** Of each appointment within the days, what a day's dot needs: its date and doctor. */
export type DayMark = Pick<Appointment, 'date' | 'doctor_id'>;

export async function loadDayMarks(
  clinicId: string,
  days: DayRange,
  signal: AbortSignal,
): Promise<Read<DayMark[]>> {
  const { data, error } = await withinDays<DayMark>(clinicId, days, 'date, doctor_id', signal);
  return readOf(data, error, 'appointments');
}

/**
 * What blocks a doctor's free starts in the booking form: the doctor's appointments on the
 * days of each range (`to` null: from `from` on), with only the columns the slots need.
 */
export async function loadBusyAppointments(
  clinicId: string,
  doctorId: string,
  ranges: readonly { from: string; to: string | null }[],
  signal: AbortSignal,
): Promise<Read<Appointment[]>> {
  const answers = await Promise.all(
    ranges.map(({ from, to }) => {
      const query = backendClient
        .from<Appointment>('appointments')
        .select('id, doctor_id, date, time, duration_minutes, status, source')
        .eq('clinic_id', clinicId)
        .eq('doctor_id', doctorId)
        .gte('date', from);
      return (to ? query.lte('date', to) : query).abortSignal(signal);
    }),
  );
  const failed = answers.find((answer) => answer.error);
  if (failed) return readOf<Appointment[]>(null, failed.error, 'the booked times');
  return { rows: answers.flatMap((answer) => answer.data ?? []), error: null };
}

/**
 * The team list's counts over every appointment of the clinic, whatever its date, but
 * online bookings still pending: per doctor of the list, and `unassigned` for those without
 * one. Counted by the server; a count that cannot be read is left out, so it is not shown.
 */
export async function loadTeamCounts(
  clinicId: string,
  doctorIds: readonly string[],
  signal: AbortSignal,
): Promise<Map<string, number>> {
  const keys = [...doctorIds, UNASSIGNED_KEY];
  const answers = await Promise.all(
    keys.map((key) => {
      const query = backendClient
        .from('appointments')
        .select('id', { count: 'exact', head: true })
        .eq('clinic_id', clinicId)
        // Not a pending online booking: the status is not pending, or the source not online.
        .or([
          { column: 'status', operator: 'neq', value: 'pending' },
          { column: 'source', operator: 'neq', value: 'online' },
          { column: 'source', operator: 'is', value: null },
        ])
        .abortSignal(signal);
      return key === UNASSIGNED_KEY ? query.is('doctor_id', null) : query.eq('doctor_id', key);
    }),
  );
  const counts = new Map<string, number>();
  answers.forEach(({ count, error }, index) => {
    if (error) logFailure(error, 'a team count');
    else if (count !== null) counts.set(keys[index], count);
  });
  return counts;
}

export async function loadDoctors(clinicId: string, signal: AbortSignal): Promise<Read<Doctor[]>> {
  const { data, error } = await backendClient
    .from<Doctor>('doctors')
    .select('*')
    .eq('clinic_id', clinicId)
    .order('name', { ascending: true })
    .abortSignal(signal);
  return readOf(data, error, 'doctors');
}

/** The current clinic's settings row, named by its clinic rather than by row order. */
export async function loadClinicSettings(clinicId: string): Promise<ClinicSettingsRow | null> {
  const { data, error } = await backendClient
    .from<ClinicSettingsRow>('clinic_settings')
    .select('clinic_name, phone, address, location_link, operating_hours')
    .eq('clinic_id', clinicId)
    .limit(1)
    .maybeSingle();
  if (error) console.error('Could not load the clinic settings:', error.message);
  return data ?? null;
}

export async function updateAppointment(id: string, fields: Partial<Appointment>): Promise<Result> {
  const { error } = await backendClient
    .from<Appointment>('appointments')
    .update(fields)
    .eq('id', id);
  return { error };
}

export async function insertAppointment(fields: Partial<Appointment>): Promise<Result> {
  const { error } = await backendClient.from<Appointment>('appointments').insert(fields);
  return { error };
}

export async function updatePatient(id: string, fields: Record<string, unknown>): Promise<Result> {
  const { error } = await backendClient.from('patients').update(fields).eq('id', id);
  return { error };
}

export async function loadPatient(id: string): Promise<PatientRecord | null> {
  const { data, error } = await backendClient
    .from<PatientRecord>('patients')
    .select('id, name, phone, age, gender')
    .eq('id', id)
    .maybeSingle();
  if (error) console.error('Could not load the patient:', error.message);
  return data ?? null;
}

/**
 * At most five patients of the root clinic whose name or phone contains the text; a failed
 * search is an error, never "no patients".
 */
export function searchPatients(
  rootClinicId: string,
  text: string,
): Promise<BackendResult<PatientRecord[]>> {
  return searchPatientsByNameOrPhone<PatientRecord>(backendClient, text, {
    columns: 'id, name, phone, age, gender',
    rootClinicId,
    limit: 5,
  });
}

export async function findPatientByPhone(
  rootClinicId: string,
  phone: string,
): Promise<{ data: { id: string; name: string | null } | null; error: BackendError | null }> {
  const { data, error } = await backendClient
    .from<{ id: string; name: string | null }>('patients')
    .select('id, name')
    .eq('clinic_id', rootClinicId)
    .eq('phone', phone)
    .maybeSingle();
  return { data: data ?? null, error };
}

export async function insertPatient(
  fields: Record<string, unknown>,
): Promise<{ id: string | null; error: BackendError | null }> {
  const { data, error } = await backendClient
    .from<{ id: string }>('patients')
    .insert(fields)
    .select('id')
    .single();
  return { id: data?.id ?? null, error };
}

export interface HistoryRows {
  patient: PatientRow | null;
  visits: Appointment[];
  invoices: InvoiceRow[];
  discounts: MoneyRow[];
  payments: MoneyRow[];
}

/**
 * What the appointment card tells of the patient; null when any of it could not be read, so
 * that an unread bill is never shown as nothing owed.
 */
export async function loadPatientHistory(patientId: string): Promise<HistoryRows | null> {
  const [patient, visits, invoices] = await Promise.all([
    backendClient.from<PatientRow>('patients').select('*').eq('id', patientId).maybeSingle(),
    backendClient
      .from<Appointment>('appointments')
      .select('*, doctors(name)')
      .eq('patient_id', patientId)
      .order('date', { ascending: false }),
    backendClient
      .from<InvoiceRow>('invoices')
      .select('id, status, total_amount')
      .eq('patient_id', patientId),
  ]);
  const failure = patient.error ?? visits.error ?? invoices.error;
  if (failure) {
    console.error("Could not read the patient's history:", failure.message);
    return null;
  }
  const invoiceRows = invoices.data ?? [];
  let discounts: MoneyRow[] = [];
  let payments: MoneyRow[] = [];
  if (invoiceRows.length > 0) {
    const ids = invoiceRows.map((i) => i.id);
    const [d, p] = await Promise.all([
      backendClient.from<MoneyRow>('invoice_discounts').select('*').in('invoice_id', ids),
      backendClient.from<MoneyRow>('invoice_payments').select('*').in('invoice_id', ids),
    ]);
    const moneyFailure = d.error ?? p.error;
    if (moneyFailure) {
      console.error("Could not read the patient's payments:", moneyFailure.message);
      return null;
    }
    discounts = d.data ?? [];
    payments = p.data ?? [];
  }
  return {
    patient: patient.data ?? null,
    visits: visits.data ?? [],
    invoices: invoiceRows,
    discounts,
    payments,
  };
}
