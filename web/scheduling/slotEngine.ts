// Bookable start times from a clinic's weekly opening hours and the appointments already made.
// Pure functions: callers read the data and pass it in.

export const WEEKDAY_NAMES = [
  'Sunday',
  'Monday',
  'Tuesday',
  'Wednesday',
  'Thursday',
  'Friday',
  'Saturday',
] as const;

export type WeekdayName = (typeof WEEKDAY_NAMES)[number];

export interface DayEntry {
  open?: string;
  close?: string;
  closed?: boolean;
  hasBreak?: boolean;
  breakStart?: string;
  breakEnd?: string;
}

export type OperatingHours = Partial<Record<string, DayEntry>> | null | undefined;

export interface DayHours {
  open: string;
  close: string;
  closed: boolean;
  hasBreak?: boolean;
  breakStart?: string;
  breakEnd?: string;
}

export interface WorkingWindow {
  start: string;
  end: string;
}

export interface BusyRecord {
  doctor_id?: string | null;
  time?: string | null;
  date?: string | null;
  duration_minutes?: number | null;
}

export interface NextSlot {
  date: Date;
  time: string;
}

export const SLOT_STEP_MINUTES = 30;
const DEFAULT_DURATION = 30;
const DEFAULT_OPEN = '09:00';
const DEFAULT_CLOSE = '20:00';

function toMinutes(hhmm: string): number {
  const [h, m] = hhmm.slice(0, 5).split(':');
  return Number(h) * 60 + Number(m);
}

function fromMinutes(total: number): string {
  const h = Math.floor(total / 60);
  const m = total % 60;
  return `${String(h).padStart(2, '0')}:${String(m).padStart(2, '0')}`;
}

export function toLocalDateKey(date: Date): string {
  const y = date.getFullYear();
  const m = String(date.getMonth() + 1).padStart(2, '0');
  const d = String(date.getDate()).padStart(2, '0');
  return `${y}-${m}-${d}`;
}

export function getDayHours(hours: OperatingHours, date: Date): DayHours {
  const defaults: DayHours = { open: DEFAULT_OPEN, close: DEFAULT_CLOSE, closed: false };
  if (!hours) return defaults;
  const entry = hours[WEEKDAY_NAMES[date.getDay()]];
  if (!entry) return defaults;
  return {
    open: entry.open || DEFAULT_OPEN,
    close: entry.close || DEFAULT_CLOSE,
    closed: Boolean(entry.closed),
    hasBreak: Boolean(entry.hasBreak),
    breakStart: entry.breakStart,
    breakEnd: entry.breakEnd,
  };
}

export function getWorkingWindows(hours: OperatingHours, date: Date): WorkingWindow[] {
  const day = getDayHours(hours, date);
  if (day.closed) return [];
  const { open, close, breakStart, breakEnd } = day;
  if (!day.hasBreak || !breakStart || !breakEnd || breakStart >= breakEnd) {
    return [{ start: open, end: close }];
  }
  // A break reaching outside the opening hours counts only for the part inside them.
  const from = breakStart > open ? breakStart : open;
  const to = breakEnd < close ? breakEnd : close;
  if (from >= to) return [{ start: open, end: close }];
  const windows: WorkingWindow[] = [];
  if (from > open) windows.push({ start: open, end: from });
  if (to < close) windows.push({ start: to, end: close });
  return windows;
}

export function getFreeSlots(
  hours: OperatingHours,
  date: Date,
  doctorId: string,
  durationMinutes: number,
  busy: readonly BusyRecord[],
  now: Date = new Date(),
): string[] {
  const windows = getWorkingWindows(hours, date);
  if (windows.length === 0) return [];
  const dateKey = toLocalDateKey(date);
  const intervals = busy
    .filter(
      (b) =>
        b.doctor_id != null &&
        b.doctor_id === doctorId &&
        typeof b.time === 'string' &&
        b.time.length >= 5 &&
        (!('date' in b) || b.date === dateKey),
    )
    .map((b) => {
      const start = toMinutes(b.time as string);
      return [start, start + (b.duration_minutes ?? DEFAULT_DURATION)] as const;
    });
  const isToday = toLocalDateKey(now) === dateKey;
  const nowMinute = now.getHours() * 60 + now.getMinutes();

  const free: string[] = [];
  for (const w of windows) {
    const end = toMinutes(w.end);
    for (
      let start = toMinutes(w.start);
      start + durationMinutes <= end;
      start += SLOT_STEP_MINUTES
    ) {
      if (isToday && start <= nowMinute) continue;
      const finish = start + durationMinutes;
      if (intervals.some(([bs, be]) => start < be && finish > bs)) continue;
      free.push(fromMinutes(start));
    }
  }
  return free;
}

export function findNextAvailableSlot(
  hours: OperatingHours,
  firstDate: Date,
  doctorId: string,
  durationMinutes: number,
  busy: readonly BusyRecord[],
  days = 14,
  now: Date = new Date(),
): NextSlot | null {
  for (let offset = 0; offset < days; offset++) {
    const date = new Date(
      firstDate.getFullYear(),
      firstDate.getMonth(),
      firstDate.getDate() + offset,
    );
    const slots = getFreeSlots(hours, date, doctorId, durationMinutes, busy, now);
    if (slots.length > 0) return { date, time: slots[0] };
  }
  return null;
}
