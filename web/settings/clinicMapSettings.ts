import L from 'leaflet';
import markerIcon from 'leaflet/dist/images/marker-icon.png';
import markerIcon2x from 'leaflet/dist/images/marker-icon-2x.png';
import markerShadow from 'leaflet/dist/images/marker-shadow.png';

export interface MapPoint {
  lat: number;
  lng: number;
}

export const CLOCK_IN_RADIUS_OPTIONS = [10, 50, 100, 150, 300, 500] as const;

export const DEFAULT_MAP_CENTER: MapPoint = { lat: 19.076, lng: 72.8777 };

/** The marker image, its tip on the position. */
export const PIN_ICON = L.icon({
  iconUrl: markerIcon,
  iconRetinaUrl: markerIcon2x,
  shadowUrl: markerShadow,
  iconSize: [25, 41],
  iconAnchor: [12, 41],
  popupAnchor: [1, -34],
  shadowSize: [41, 41],
});

interface MapEnv {
  VITE_MAP_TILES_URL?: string;
}

/** The raster tile service, a build setting. */
export const MAP_TILES_URL =
  (import.meta.env as MapEnv).VITE_MAP_TILES_URL ||
  'https://tile.openstreetmap.org/{z}/{x}/{y}.png';

export const MAP_ATTRIBUTION =
  '© <a href="https://www.openstreetmap.org/copyright">OpenStreetMap</a> contributors';

/** Where the map opens: on the pin close up, else on the default centre. */
export function mapView(pin: MapPoint | null): { center: MapPoint; zoom: number } {
  return pin ? { center: pin, zoom: 15 } : { center: DEFAULT_MAP_CENTER, zoom: 11 };
}

export const GEOLOCATION_OPTIONS: PositionOptions = { enableHighAccuracy: true, timeout: 10000 };
