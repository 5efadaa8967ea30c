import { checkFence, type GeoPoint } from './geoDistance';
import type { ClinicLocation } from './clinicLocation';

export interface PositionCheck {
  inRange: boolean;
  distance: number | null;
  position: GeoPoint;
}

export type PositionOutcome =
  { kind: 'checked'; check: PositionCheck } | { kind: 'failed'; message: string };

const POSITION_TIMEOUT_MS = 10000;

function currentPosition(geolocation: Geolocation): Promise<GeoPoint | null> {
  return new Promise((resolve) => {
    geolocation.getCurrentPosition(
      (found) => resolve({ lat: found.coords.latitude, lng: found.coords.longitude }),
      (failure) => {
        console.error('The position could not be read:', failure.message);
        resolve(null);
      },
      { enableHighAccuracy: true, timeout: POSITION_TIMEOUT_MS },
    );
  });
}

/** Where the device is and whether that lies inside the clinic's clock-in radius. */
export async function checkPosition(
  geolocation: Geolocation | undefined,
  readLocation: () => Promise<ClinicLocation>,
): Promise<PositionOutcome> {
  if (!geolocation) {
    return { kind: 'failed', message: 'Location is not available in this browser.' };
  }
  const position = await currentPosition(geolocation);
  if (!position) {
    return { kind: 'failed', message: 'Could not get your location. Check location permissions.' };
  }
  const location = await readLocation();
  const fence = checkFence(position, location.pin, location.radius);
  return { kind: 'checked', check: { ...fence, position } };
}

/** The distance as the refusal toasts show it: whole metres, 0 when there is none. */
export function shownDistance(distance: number | null): number {
  return Math.round(distance ?? 0);
}
