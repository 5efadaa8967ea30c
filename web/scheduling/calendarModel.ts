// What the appointments calendar draws, as functions of its data: the grid's hours, block
// sizes, colours, labels and the days each view shows.

import { toLocalDateKey, WEEKDAY_NAMES, type OperatingHours } from './slotEngine';
import { withDoctorTitle } from '../foundation/ui/doctorTitle';

export interface Appointment {
  id: string;
  clinic_id?: string | null;
  patient_id: string | null;
  doctor_id: string | null;
  date: string;
  time: string | null;
  duration_minutes: number | null;
  status: string;
  source: string | null;
  notes: string | null;
  cancellation_reason?: string | null;
  patients?: { name: string | null; phone: string | null } | null;
  doctors?: { name: string | null } | null;
}

export interface Doctor {
  id: string;
  name: string;
  phone?: string | null;
  [column: string]: unknown;
}

export type CalendarView = 'month' | 'week' | 'day';

export const HOUR_HEIGHT = 80;
export const CELL_HEIGHT = 40;
export const DEFAULT_GRID = { start: 8, end: 20 } as const;
const DEFAULT_DURATION = 30;

export interface ColorSet {
  background: string;
  border: string;
  text: string;
  badgeBackground: string;
  badgeText: string;
  dot: string;
}

export const DOCTOR_COLORS: readonly ColorSet[] = [
  {
    background: 'var(--color-primary-100, #c4d3fd)',
    border: 'var(--color-primary-500, #0736bb)',
    text: 'var(--color-primary-900, #03174f)',
    badgeBackground: 'var(--color-primary-200, #7598fa)',
    badgeText: 'var(--color-primary-800, #041b5d)',
    dot: 'var(--color-primary-600, #062b93)',
  },
  color('#e0f2fe', '#0ea5e9', '#0c4a6e', '#bae6fd', '#075985', '#0284c7'),
  color('#d1fae5', '#10b981', '#064e3b', '#a7f3d0', '#065f46', '#059669'),
  color('#ffe4e6', '#f43f5e', '#881337', '#fecdd3', '#9f1239', '#e11d48'),
  color('#cffafe', '#06b6d4', '#164e63', '#a5f3fc', '#155e75', '#0891b2'),
  color('#fae8ff', '#d946ef', '#701a75', '#f5d0fe', '#86198f', '#c026d3'),
];
export const UNASSIGNED_COLOR = color(
  '#fef3c7',
  '#f59e0b',
  '#78350f',
  '#fde68a',
  '#92400e',
  '#f59e0b',
);
export const NO_SHOW_COLOR = color(
  '#ffedd5',
  '#f97316',
  '#7c2d12',
  '#fed7aa',
  '#9a3412',
  '#f97316',
);

function color(
  background: string,
  border: string,
  text: string,
  badgeBackground: string,
  badgeText: string,
  dot: string,
): ColorSet {
  return { background, border, text, badgeBackground, badgeText, dot };
}

/** A doctor's colour by its place in the list; no-shows and unknown doctors have their own. */
export function appointmentColor(
  appointment: Pick<Appointment, 'doctor_id' | 'status'>,
  doctors: readonly Pick<Doctor, 'id'>[],
): ColorSet {
  if (appointment.status === 'no_show') return NO_SHOW_COLOR;
  const index = appointment.doctor_id
    ? doctors.findIndex((d) => d.id === appointment.doctor_id)
    : -1;
  return index < 0 ? UNASSIGNED_COLOR : DOCTOR_COLORS[index % DOCTOR_COLORS.length];
}

export function doctorColor(index: number): ColorSet {
  return DOCTOR_COLORS[index % DOCTOR_COLORS.length];
}

export const STATUS_STYLES: Readonly<
  Record<string, { label: string; background: string; text: string }>
> = {
  pending: { label: 'Scheduled', background: '#fef3c7', text: '#92400e' },
  confirmed: { label: 'Confirmed', background: '#d1fae5', text: '#065f46' },
  completed: {
    label: 'Completed',
    background: 'var(--color-secondary-100, #c8f9f0)',
    text: 'var(--color-secondary-800, #095749)',
  },
  cancelled: { label: 'Cancelled', background: '#ffe4e6', text: '#9f1239' },
  no_show: { label: 'No Show', background: '#ffedd5', text: '#9a3412' },
};

export function statusStyle(status: string) {
  return STATUS_STYLES[status] ?? { label: status, background: '#f3f4f6', text: '#374151' };
}

export function doctorLine(name: string | null | undefined): string {
  return name ? withDoctorTitle(name) : 'Unassigned';
}

/** "8 AM", "12 PM", "12 AM" for the grid's hour labels. */
export function hourLabel(hour: number): string {
  const h = hour % 24;
  return `${h % 12 === 0 ? 12 : h % 12} ${h >= 12 ? 'PM' : 'AM'}`;
}

function hourOf(time: string): number {
  return Number(time.slice(0, 2));
}

/** The hours the week and day grids cover for the days shown. */
export function gridRange(
  hours: OperatingHours,
  days: readonly Date[],
): { start: number; end: number } {
  if (!hours) return { ...DEFAULT_GRID };
  let start = Infinity;
  let end = -Infinity;
  for (const day of days) {
    const entry = hours[WEEKDAY_NAMES[day.getDay()]];
    if (!entry || entry.closed || !entry.open || !entry.close) continue;
    const open = hourOf(entry.open);
    const closeHour = hourOf(entry.close);
    const close = entry.close.slice(3, 5) !== '00' ? closeHour + 1 : closeHour;
    if (!Number.isFinite(open) || !Number.isFinite(close)) continue;
    start = Math.min(start, open);
    end = Math.max(end, close);
  }
  if (start === Infinity) return { ...DEFAULT_GRID };
  start = Math.max(0, start);
  end = Math.min(24, Math.max(end, start + 1));
  return { start, end };
}

export function appointmentDuration(appointment: Pick<Appointment, 'duration_minutes'>): number {
  const d = appointment.duration_minutes;
  return typeof d === 'number' && d > 0 ? d : DEFAULT_DURATION;
}

/** Minutes from midnight of an "HH:MM" or "HH:MM:SS" time; null for no time, or one of another shape. */
export function clockMinutes(time: string | null | undefined): number | null {
  const match = /^(\d{1,2}):(\d{2})(?::\d{2}(?:\.\d+)?)?$/.exec(time ?? '');
  if (!match) return null;
  const hours = Number(match[1]);
  const minutes = Number(match[2]);
  return hours < 24 && minutes < 60 ? hours * 60 + minutes : null;
}

/** Top and height of a block in the time grid, in pixels. */
export function blockGeometry(
  appointment: Pick<Appointment, 'time' | 'duration_minutes'>,
  gridStart: number,
): { top: number; height: number } {
  let top = 0;
  const minutes = clockMinutes(appointment.time);
  if (minutes !== null) top = ((minutes - gridStart * 60) / 60) * HOUR_HEIGHT;
  const height = Math.max((appointmentDuration(appointment) / 60) * HOUR_HEIGHT - 2, 16);
  return { top, height };
}

/** How much a block of this height shows: one line, two lines, or everything. */
export function blockDetail(height: number): 'line' | 'twoLines' | 'full' {
  if (height < 30) return 'line';
  if (height < 48) return 'twoLines';
  return 'full';
}

export function addDays(date: Date, days: number): Date {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate() + days);
}

export function startOfDay(date: Date): Date {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate());
}

/** The seven days from the Sunday on or before the date. */
export function weekDays(date: Date): Date[] {
  const sunday = addDays(date, -date.getDay());
  return Array.from({ length: 7 }, (_, i) => addDays(sunday, i));
}

/** 42 days from the Sunday on or before the first of the date's month. */
export function monthGridDays(date: Date): Date[] {
  const first = new Date(date.getFullYear(), date.getMonth(), 1);
  const sunday = addDays(first, -first.getDay());
  return Array.from({ length: 42 }, (_, i) => addDays(sunday, i));
}

/** Days from `from` to `to`, both included, as date keys (YYYY-MM-DD). */
export interface DayRange {
  from: string;
  to: string;
}

function rangeOf(days: readonly Date[]): DayRange {
  return { from: toLocalDateKey(days[0]), to: toLocalDateKey(days[days.length - 1]) };
}

/** The days a view draws appointments on: the month's 42-day grid, the week, or the day. */
export function viewRange(date: Date, view: CalendarView): DayRange {
  if (view === 'month') return rangeOf(monthGridDays(date));
  return rangeOf(view === 'week' ? weekDays(date) : [date]);
}

/** The days the small month calendar marks with a dot: the 42 days of the date's month. */
export function markedRange(date: Date): DayRange {
  return rangeOf(monthGridDays(date));
}

/** The same day of another month, kept inside that month (31 Jan + 1 month is 28 Feb). */
export function addMonths(date: Date, months: number): Date {
  const target = new Date(date.getFullYear(), date.getMonth() + months, 1);
  const lastDay = new Date(target.getFullYear(), target.getMonth() + 1, 0).getDate();
  return new Date(target.getFullYear(), target.getMonth(), Math.min(date.getDate(), lastDay));
}

export function stepDate(date: Date, view: CalendarView, direction: 1 | -1): Date {
  if (view === 'month') return addMonths(date, direction);
  return addDays(date, view === 'week' ? 7 * direction : direction);
}

export function calendarTitle(date: Date, view: CalendarView): string {
  if (view === 'month') {
    return date.toLocaleDateString('en-IN', { month: 'long', year: 'numeric' });
  }
  if (view === 'week') {
    const days = weekDays(date);
    const first = days[0].toLocaleDateString('en-IN', { month: 'short', day: 'numeric' });
    const last = days[6].toLocaleDateString('en-IN', {
      month: 'short',
      day: 'numeric',
      year: 'numeric',
    });
    return `${first} – ${last}`;
  }
  return date.toLocaleDateString('en-IN', {
    weekday: 'long',
    month: 'long',
    day: 'numeric',
    year: 'numeric',
  });
}

export function monthHeading(date: Date): string {
  return date.toLocaleDateString('en-IN', { month: 'long', year: 'numeric' });
}

/** Shown or hidden per doctor id and the key `unassigned`; an id without an entry is shown. */
export type DoctorFilter = Readonly<Record<string, boolean>>;
export const UNASSIGNED_KEY = 'unassigned';

/**
 * The team entry an appointment belongs to: its doctor's id, or `unassigned` without a doctor
 * or with one no longer in the list, just as its colour is chosen.
 */
export function teamKey(
  appointment: Pick<Appointment, 'doctor_id'>,
  doctors: readonly Pick<Doctor, 'id'>[],
): string {
  const id = appointment.doctor_id;
  return id && doctors.some((doctor) => doctor.id === id) ? id : UNASSIGNED_KEY;
}

export function passesFilter(
  appointment: Pick<Appointment, 'doctor_id'>,
  filter: DoctorFilter,
  doctors: readonly Pick<Doctor, 'id'>[],
) {
  return filter[teamKey(appointment, doctors)] !== false;
}

export function isPendingOnline(appointment: Pick<Appointment, 'source' | 'status'>): boolean {
  return appointment.source === 'online' && appointment.status === 'pending';
}

/** Appointments grouped by their date key, each day's list in load order. */
export function groupByDate(appointments: readonly Appointment[]): Map<string, Appointment[]> {
  const byDate = new Map<string, Appointment[]>();
  for (const a of appointments) {
    const list = byDate.get(a.date);
    if (list) list.push(a);
    else byDate.set(a.date, [a]);
  }
  return byDate;
}
