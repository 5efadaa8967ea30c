import { describe, expect, it } from 'vitest';
import type { BackendResult } from '../foundation/backend/types';
import {
  defaultOperatingHours,
  settingsWithDefaults,
  updateClinicSettingsRow,
} from './clinicSettingsRow';
import { scriptedClient } from './scriptedClient';

const fail = (message: string): BackendResult<unknown> => ({ data: null, error: { message } });
const ok: BackendResult<unknown> = { data: [{}], error: null };

describe('updateClinicSettingsRow', () => {
  it.each([
    ['the schema-cache form', "Could not find the 'tagline' column of 'clinic_settings'"],
    ['the database form', 'column "tagline" of relation "clinic_settings" does not exist'],
    ['mixed case', 'COLUMN TagLine DOES NOT EXIST'],
    ['a quoted name', "column 'tagline' does not exist"],
    ['a table-qualified name', 'column clinic_settings.tagline does not exist'],
  ])('drops a column named missing in %s and writes the rest', async (_, message) => {
    const { client, calls } = scriptedClient([fail(message), ok]);
    const error = await updateClinicSettingsRow(client, 'row-1', {
      clinic_name: 'Bright',
      tagline: 'Smiles',
    });
    expect(error).toBeNull();
    expect(calls.map((call) => call.row)).toEqual([
      { clinic_name: 'Bright', tagline: 'Smiles' },
      { clinic_name: 'Bright' },
    ]);
    expect(calls[1].filters).toEqual([['id', 'row-1']]);
  });

  it('answers an error naming a column it did not write after one attempt', async () => {
    const { client, calls } = scriptedClient([fail('column "logo_url" does not exist')]);
    const error = await updateClinicSettingsRow(client, 'row-1', { clinic_name: 'Bright' });
    expect(error?.message).toBe('column "logo_url" does not exist');
    expect(calls).toHaveLength(1);
  });

  it('stores the one known column of three, two missing, in at most four attempts', async () => {
    const { client, calls } = scriptedClient([
      fail('column "a" does not exist'),
      fail("Could not find the 'b' column of 'clinic_settings'"),
      ok,
    ]);
    const error = await updateClinicSettingsRow(client, 'row-1', { a: 1, b: 2, phone: '9' });
    expect(error).toBeNull();
    expect(calls.length).toBeLessThanOrEqual(4);
    expect(calls.at(-1)?.row).toEqual({ phone: '9' });
  });
});

describe('settingsWithDefaults', () => {
  it('takes a default only for null or absent values', () => {
    const read = settingsWithDefaults({
      gst_cgst_percent: 0,
      gst_sgst_percent: null,
      location_radius_meters: 0,
      primary_color: '#000000',
    });
    expect(read.gst_cgst_percent).toBe(0);
    expect(read.gst_sgst_percent).toBe(9);
    expect(read.location_radius_meters).toBe(0);
    expect(read.primary_color).toBe('#000000');
    expect(read.secondary_color).toBe('#273d82');
    expect(read.accent_color).toBe('#7c3aed');
  });

  it.each([[null], [{}], [[]]])('proposes the default week for stored hours %j', (stored) => {
    const hours = settingsWithDefaults({ operating_hours: stored as never }).operating_hours;
    expect(hours).toEqual(defaultOperatingHours());
    expect(Object.keys(hours)).toHaveLength(7);
    expect(hours.Sunday.closed).toBe(true);
    expect(hours.Monday).toEqual({ open: '08:00', close: '20:00', closed: false });
  });
});
