import { describe, expect, it } from 'vitest';
import { slugify } from '../scheduling/ensureClinicSlug';
import {
  brandFileName,
  brandImageProblem,
  dayHours,
  editDay,
  percentFromText,
  toggleBreak,
} from './clinicDetailsTabs';
import { defaultOperatingHours } from './clinicSettingsRow';

describe('slugify', () => {
  it.each([
    ['Bright & Care Dental', 'bright-care-dental'],
    ['  Dr. Rao -- Sons  ', 'dr-rao-sons'],
    ['&&& !!!', ''],
    ['दंत क्लिनिक', ''],
    ['Smile 32 Dental (Pune)', 'smile-32-dental-pune'],
    ['../../etc', 'etc'],
  ])('%j → %j', (name, slug) => {
    expect(slugify(name)).toBe(slug);
    expect(slug).toMatch(/^([a-z0-9]+(-[a-z0-9]+)*)?$/);
  });
});

describe('timings', () => {
  it('shows and edits a missing day as open from 08:00 to 20:00', () => {
    const { Wednesday: _, ...withoutWednesday } = defaultOperatingHours();
    expect(dayHours(withoutWednesday, 'Wednesday')).toEqual({
      open: '08:00',
      close: '20:00',
      closed: false,
    });
    const edited = editDay(withoutWednesday, 'Wednesday', { close: '18:00' });
    expect(edited.Wednesday).toEqual({ open: '08:00', close: '18:00', closed: false });
    expect(edited.Monday).toEqual(withoutWednesday.Monday);
  });

  it('proposes 13:00 to 14:00 for a break and keeps changed times when toggled again', () => {
    let hours = toggleBreak(defaultOperatingHours(), 'Monday', true);
    expect(hours.Monday).toMatchObject({ hasBreak: true, breakStart: '13:00', breakEnd: '14:00' });
    hours = editDay(hours, 'Monday', { breakStart: '12:30' });
    hours = toggleBreak(hours, 'Monday', false);
    hours = toggleBreak(hours, 'Monday', true);
    expect(hours.Monday).toMatchObject({ hasBreak: true, breakStart: '12:30', breakEnd: '14:00' });
  });

  it.each([
    ['18', 18],
    ['', 0],
    ['abc', 0],
    ['2.5', 2.5],
  ])('reads the rate %j as %d', (text, rate) => {
    expect(percentFromText(text)).toBe(rate);
  });
});

describe('brand images', () => {
  const file = (name: string, type: string, size = 1000) => ({ name, type, size });
  it.each([
    ['logo', file('logo.png', 'image/png'), null],
    ['logo', file('logo.webp', 'image/webp'), null],
    ['logo', file('logo.svg', 'image/svg+xml'), 'The logo must be a PNG, JPG or WEBP image.'],
    ['logo', file('big.jpg', 'image/jpeg', 1024 * 1024 + 1), 'The logo must be 1 MB or smaller.'],
    ['favicon', file('icon.ico', 'image/x-icon'), null],
    ['favicon', file('icon.ico', 'image/vnd.microsoft.icon'), null],
    ['favicon', file('icon.ico', ''), null],
    ['favicon', file('icon.jpg', 'image/jpeg'), 'The favicon must be a PNG or ICO image.'],
    [
      'favicon',
      file('icon.png', 'image/png', 200 * 1024 + 1),
      'The favicon must be 200 KB or smaller.',
    ],
  ] as const)('%s %j → %j', (kind, chosen, problem) => {
    expect(brandImageProblem(kind, chosen)).toBe(problem);
  });

  it.each([
    ['logo', 'clinic.logo.PNG', 'logo-1700.PNG'],
    ['logo', 'logo', 'logo-1700.logo'],
    ['favicon', 'icon.i/c?o', 'favicon-1700.ico'],
    ['favicon', 'icon.', 'favicon-1700.png'],
  ] as const)('stores %s %j as %j', (kind, name, stored) => {
    expect(brandFileName(kind, name, 1700)).toBe(stored);
  });
});
