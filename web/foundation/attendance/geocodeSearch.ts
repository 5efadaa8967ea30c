export interface PlaceResult {
  label: string;
  lat: number;
  lng: number;
}

interface GeocodeEnv {
  VITE_NOMINATIM_URL?: string;
}

const env = import.meta.env as GeocodeEnv;

/** The place-search service's address, a build setting. */
export const NOMINATIM_URL = (
  env.VITE_NOMINATIM_URL || 'https://nominatim.openstreetmap.org/'
).replace(/\/*$/, '/');

function toPlace(value: unknown): PlaceResult | null {
  if (!value || typeof value !== 'object') return null;
  const fields = value as Record<string, unknown>;
  const lat = Number.parseFloat(String(fields.lat));
  const lng = Number.parseFloat(String(fields.lon));
  if (!Number.isFinite(lat) || !Number.isFinite(lng)) return null;
  return { label: typeof fields.display_name === 'string' ? fields.display_name : '', lat, lng };
}

/**
 * Up to five places for the query from OpenStreetMap's place search. A blank query sends
 * nothing; a refused, unreadable or unreachable search answers an empty list.
 */
export async function geocodeSearch(
  query: string,
  fetchImpl: typeof fetch = fetch,
): Promise<PlaceResult[]> {
  if (!query.trim()) return [];
  const url = `${NOMINATIM_URL}search?format=json&limit=5&q=${encodeURIComponent(query)}`;
  try {
    const answer = await fetchImpl(url, { headers: { Accept: 'application/json' } });
    if (!answer.ok) return [];
    const body: unknown = await answer.json();
    if (!Array.isArray(body)) return [];
    return body
      .slice(0, 5)
      .map(toPlace)
      .filter((place): place is PlaceResult => place !== null);
  } catch (failure) {
    console.error('The place search could not be reached:', failure);
    return [];
  }
}
