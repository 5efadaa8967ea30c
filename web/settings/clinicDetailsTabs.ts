import type { DayHours, OperatingHours } from './clinicSettingsRow';

export const CLINIC_DETAILS_TABS = [
  { key: 'basic', label: 'Basic' },
  { key: 'license', label: 'License' },
  { key: 'taxation', label: 'Taxation' },
  { key: 'location', label: 'Location' },
  { key: 'timings', label: 'Timings' },
  { key: 'branches', label: 'Branches' },
] as const;

export type ClinicDetailsTab = (typeof CLINIC_DETAILS_TABS)[number]['key'];

export function isClinicDetailsTab(value: string | undefined): value is ClinicDetailsTab {
  return CLINIC_DETAILS_TABS.some((tab) => tab.key === value);
}

const OPEN_DAY: DayHours = { open: '08:00', close: '20:00', closed: false };

/** A day missing from the map is shown, and edited, as open from 08:00 to 20:00. */
export function dayHours(hours: OperatingHours, day: string): DayHours {
  return hours[day] ?? OPEN_DAY;
}

/** The map with the changed fields merged into that day's entry. */
export function editDay(
  hours: OperatingHours,
  day: string,
  changes: Partial<DayHours>,
): OperatingHours {
  return { ...hours, [day]: { ...dayHours(hours, day), ...changes } };
}

/** Switches a day's break, keeping any times set before and proposing 13:00 to 14:00. */
export function toggleBreak(hours: OperatingHours, day: string, on: boolean): OperatingHours {
  const current = dayHours(hours, day);
  return editDay(hours, day, {
    hasBreak: on,
    breakStart: current.breakStart || '13:00',
    breakEnd: current.breakEnd || '14:00',
  });
}

/** A typed rate as stored: a text that does not parse as a number is 0. */
export function percentFromText(text: string): number {
  const value = Number.parseFloat(text);
  return Number.isFinite(value) ? value : 0;
}

export const emptyToNull = (text: string): string | null => (text === '' ? null : text);
export const blankToNull = (text: string): string | null =>
  text.trim() === '' ? null : text.trim();

export type BrandImage = 'logo' | 'favicon';

interface ImageRule {
  types: readonly string[];
  maxBytes: number;
  maxText: string;
  typesText: string;
}

export const BRAND_IMAGE_RULES: Readonly<Record<BrandImage, ImageRule>> = {
  logo: {
    types: ['image/png', 'image/jpeg', 'image/webp'],
    maxBytes: 1024 * 1024,
    maxText: '1 MB',
    typesText: 'PNG, JPG or WEBP',
  },
  favicon: {
    types: ['image/png', 'image/x-icon', 'image/vnd.microsoft.icon'],
    maxBytes: 200 * 1024,
    maxText: '200 KB',
    typesText: 'PNG or ICO',
  },
};

const TYPE_BY_EXTENSION: Readonly<Record<string, string>> = {
  png: 'image/png',
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  webp: 'image/webp',
  ico: 'image/x-icon',
};

/** The part of the name after its last ".", or the whole name, kept to letters and digits. */
export function storedExtension(fileName: string): string {
  const dot = fileName.lastIndexOf('.');
  const tail = dot === -1 ? fileName : fileName.slice(dot + 1);
  return tail.replace(/[^A-Za-z0-9]/g, '');
}

/** The file's type, or, when the browser gives none, the type its extension names. */
export function imageType(file: { name: string; type: string }): string {
  return file.type || TYPE_BY_EXTENSION[storedExtension(file.name).toLowerCase()] || '';
}

/** Why the file may not be used as the clinic's logo or favicon, or null when it may. */
export function brandImageProblem(
  kind: BrandImage,
  file: { name: string; type: string; size: number },
): string | null {
  const rule = BRAND_IMAGE_RULES[kind];
  if (!rule.types.includes(imageType(file)))
    return `The ${kind} must be a ${rule.typesText} image.`;
  if (file.size > rule.maxBytes) return `The ${kind} must be ${rule.maxText} or smaller.`;
  return null;
}

/** "logo-" or "favicon-", the time in milliseconds, "." and the file's own extension. */
export function brandFileName(kind: BrandImage, fileName: string, now: number): string {
  const extension = storedExtension(fileName) || 'png';
  return `${kind}-${now}.${extension}`;
}
