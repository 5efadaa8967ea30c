import type { BackendClient } from '../foundation/backend/createBackendClient';
import { updateWithSchemaRetry } from '../foundation/backend/schemaTolerantWrite';
import type { BackendError } from '../foundation/backend/types';

export interface DayHours {
  open: string;
  close: string;
  closed: boolean;
  hasBreak?: boolean;
  breakStart?: string;
  breakEnd?: string;
}

export type OperatingHours = Record<string, DayHours>;

/** The columns of a clinic's settings row that the web client uses; every one may be empty. */
export interface ClinicSettingsRow {
  id: string;
  clinic_id: string;
  clinic_name?: string | null;
  tagline?: string | null;
  email?: string | null;
  phone?: string | null;
  booking_alert_phone?: string | null;
  address?: string | null;
  primary_color?: string | null;
  secondary_color?: string | null;
  text_primary_color?: string | null;
  text_secondary_color?: string | null;
  logo_url?: string | null;
  favicon_url?: string | null;
  license_number?: string | null;
  license_authority?: string | null;
  license_expiry?: string | null;
  gst_number?: string | null;
  gst_cgst_percent?: number | null;
  gst_sgst_percent?: number | null;
  location_link?: string | null;
  location_lat?: number | null;
  location_lng?: number | null;
  location_radius_meters?: number | null;
  operating_hours?: OperatingHours | null;
  accent_color?: string | null;
  invoice_layout?: string | null;
  prescription_layout?: string | null;
  [column: string]: unknown;
}

/** The colours a new settings row is created with. */
export const DEFAULT_BRAND_COLORS = {
  primary_color: '#1c284a',
  secondary_color: '#273d82',
  text_primary_color: '#171C1A',
  text_secondary_color: '#737C78',
} as const;

export const DEFAULT_ACCENT_COLOR = '#7c3aed';
export const DEFAULT_GST_PERCENT = 9;
export const DEFAULT_RADIUS_METERS = 150;
export const DEFAULT_LAYOUT = 'classic';

export const OPERATING_DAYS = [
  'Monday',
  'Tuesday',
  'Wednesday',
  'Thursday',
  'Friday',
  'Saturday',
  'Sunday',
] as const;

/** The week the hours editor proposes to a clinic that has stored none. */
export function defaultOperatingHours(): OperatingHours {
  return Object.fromEntries(
    OPERATING_DAYS.map((day) => [day, { open: '08:00', close: '20:00', closed: day === 'Sunday' }]),
  );
}

/** Only null or absent takes the default: a stored 0, false or "" stands. */
export function valueOr<T>(value: T | null | undefined, fallback: T): T {
  return value === null || value === undefined ? fallback : value;
}

/** The stored hours when the row holds a map with at least one day, else the proposed week. */
export function readOperatingHours(value: unknown): OperatingHours {
  if (value && typeof value === 'object' && !Array.isArray(value) && Object.keys(value).length > 0)
    return value as OperatingHours;
  return defaultOperatingHours();
}

/** The values a reader assumes where the row is empty. */
export function settingsWithDefaults(row: Partial<ClinicSettingsRow> | null) {
  const r = row ?? {};
  return {
    primary_color: valueOr(r.primary_color, DEFAULT_BRAND_COLORS.primary_color),
    secondary_color: valueOr(r.secondary_color, DEFAULT_BRAND_COLORS.secondary_color),
    accent_color: valueOr(r.accent_color, DEFAULT_ACCENT_COLOR),
    gst_cgst_percent: valueOr(r.gst_cgst_percent, DEFAULT_GST_PERCENT),
    gst_sgst_percent: valueOr(r.gst_sgst_percent, DEFAULT_GST_PERCENT),
    location_radius_meters: valueOr(r.location_radius_meters, DEFAULT_RADIUS_METERS),
    invoice_layout: valueOr(r.invoice_layout, DEFAULT_LAYOUT),
    prescription_layout: valueOr(r.prescription_layout, DEFAULT_LAYOUT),
    operating_hours: readOperatingHours(r.operating_hours),
  };
}

type Client = Pick<BackendClient, 'from'>;

/**
 * Writes the given columns of one settings row by its id, leaving out any column the
 * backend's schema lacks. Answers the error, or null.
 */
export async function updateClinicSettingsRow(
  client: Client,
  id: string,
  columns: Record<string, unknown>,
): Promise<BackendError | null> {
  const { error } = await updateWithSchemaRetry(client, 'clinic_settings', id, columns);
  return error;
}

/** The current clinic's row by its clinic id; none known yet: the first row the backend gives. */
export function readClinicSettingsRow(client: Client, clinicId: string | null, columns = '*') {
  let query = client.from<ClinicSettingsRow>('clinic_settings').select(columns);
  if (clinicId) query = query.eq('clinic_id', clinicId);
  return query.limit(1).maybeSingle();
}

/** A new row for the clinic with the default colours and the given columns; answers its id. */
export async function insertClinicSettingsRow(
  client: Client,
  clinicId: string,
  columns: Record<string, unknown> = DEFAULT_BRAND_COLORS,
): Promise<{ id: string | null; error: BackendError | null }> {
  const { data, error } = await client
    .from<Record<string, unknown>>('clinic_settings')
    .insert({ clinic_id: clinicId, ...columns })
    .select('id')
    .single();
  return { id: typeof data?.id === 'string' ? data.id : null, error };
}
