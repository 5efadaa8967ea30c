// Calendar rules of the booking page: the picker's grid, which days may be chosen and
// whether the coupon offer still covers the chosen day.
import type { BookingCampaign } from './bookingAnswers';

export const PICKER_DAYS = 42;
export const WEEKDAY_INITIALS = ['S', 'M', 'T', 'W', 'T', 'F', 'S'] as const;

/** Local midnight of a YYYY-MM-DD text, or null when it is not one. */
export function dateFromKey(key: string): Date | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(key);
  if (!match) return null;
  const date = new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
  return Number.isNaN(date.getTime()) ? null : date;
}

export function startOfDay(date: Date): Date {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate());
}

/** The 42 days shown for a month: from the Sunday on or before its first day. */
export function monthGrid(year: number, month: number): Date[] {
  const first = new Date(year, month, 1);
  return Array.from(
    { length: PICKER_DAYS },
    (_, index) => new Date(year, month, 1 - first.getDay() + index),
  );
}

function instant(text: string | null): number | null {
  if (!text) return null;
  const ms = Date.parse(text);
  return Number.isNaN(ms) ? null : ms;
}

/** Whether a day's local midnight lies after the campaign's end; false without an end. */
export function isAfterCampaign(day: Date, campaign: BookingCampaign | null): boolean {
  const end = instant(campaign?.valid_until ?? null);
  return end !== null && startOfDay(day).getTime() > end;
}

export function isDayDisabled(
  day: Date,
  today: Date,
  couponTicked: boolean,
  campaign: BookingCampaign | null,
): boolean {
  if (startOfDay(day).getTime() < startOfDay(today).getTime()) return true;
  return couponTicked && isAfterCampaign(day, campaign);
}

/** The coupon section shows for a campaign whose end has not passed on the chosen day. */
export function couponApplies(campaign: BookingCampaign | null, chosen: Date | null): boolean {
  if (!campaign) return false;
  return chosen === null || !isAfterCampaign(chosen, campaign);
}

/** A day's spoken name in the picker, led by the number it shows: "1 December 2026". */
export function formatPickerDay(date: Date): string {
  return date.toLocaleDateString('en-IN', { day: 'numeric', month: 'long', year: 'numeric' });
}

export function formatChosenDate(date: Date): string {
  return date.toLocaleDateString('en-IN', { weekday: 'short', month: 'short', day: 'numeric' });
}

export function formatPickerMonth(year: number, month: number): string {
  return new Date(year, month, 1).toLocaleDateString('en-IN', { month: 'long', year: 'numeric' });
}
