import { backendClient } from '../backend/backendClient';
import type { GeoPoint } from './geoDistance';

export const DEFAULT_RADIUS_METERS = 150;

export interface ClinicLocation {
  /** None when either coordinate is missing. */
  pin: GeoPoint | null;
  radius: number;
}

interface LocationRow {
  location_lat: number | null;
  location_lng: number | null;
  location_radius_meters: number | null;
}

function asNumber(value: unknown): number | null {
  if (value === null || value === undefined || value === '') return null;
  const number = Number(value);
  return Number.isFinite(number) ? number : null;
}

export function locationFromRow(row: Partial<LocationRow> | null): ClinicLocation {
  const lat = asNumber(row?.location_lat);
  const lng = asNumber(row?.location_lng);
  const radius = asNumber(row?.location_radius_meters);
  return {
    pin: lat !== null && lng !== null ? { lat, lng } : null,
    radius: radius ?? DEFAULT_RADIUS_METERS,
  };
}

/**
 * The clinic's clock-in pin and radius: the current clinic's settings row when it is known,
 * else the first row the backend gives.
 */
export async function readClinicLocation(clinicId: string | null): Promise<ClinicLocation> {
  let query = backendClient
    .from<LocationRow>('clinic_settings')
    .select('location_lat, location_lng, location_radius_meters');
  if (clinicId) query = query.eq('clinic_id', clinicId);
  const { data, error } = await query.limit(1).maybeSingle();
  if (error) console.error('The clinic location could not be read:', error.message);
  return locationFromRow(data ?? null);
}
