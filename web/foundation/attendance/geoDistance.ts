export interface GeoPoint {
  lat: number;
  lng: number;
}

const EARTH_RADIUS_M = 6371000;
const toRadians = (degrees: number) => (degrees * Math.PI) / 180;

/** Great-circle distance in metres by the haversine formula. */
export function haversineMeters(a: GeoPoint, b: GeoPoint): number {
  const dLat = toRadians(b.lat - a.lat);
  const dLng = toRadians(b.lng - a.lng);
  const h =
    Math.sin(dLat / 2) ** 2 +
    Math.cos(toRadians(a.lat)) * Math.cos(toRadians(b.lat)) * Math.sin(dLng / 2) ** 2;
  return 2 * EARTH_RADIUS_M * Math.asin(Math.min(1, Math.sqrt(h)));
}

export interface FenceCheck {
  inRange: boolean;
  /** Metres from the pin; null without a pin. */
  distance: number | null;
}

/** Without a pin every position is in range; with one, at most `radius` metres from it. */
export function checkFence(position: GeoPoint, pin: GeoPoint | null, radius: number): FenceCheck {
  if (!pin) return { inRange: true, distance: null };
  const distance = haversineMeters(pin, position);
  return { inRange: distance <= radius, distance };
}
