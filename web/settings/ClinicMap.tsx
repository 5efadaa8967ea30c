import 'leaflet/dist/leaflet.css';
import L from 'leaflet';
import { useEffect, useRef, useState } from 'react';
import {
  MAP_ATTRIBUTION,
  MAP_TILES_URL,
  mapView,
  PIN_ICON,
  type MapPoint,
} from './clinicMapSettings';

export interface ClinicMapProps {
  pin: MapPoint | null;
  radius: number;
  /** A click on the map or the end of a pin drag. */
  onPlace(point: MapPoint): void;
}

/** Reports each click on the map with its position; draws nothing. */
export function MapClickPlacer({
  map,
  onPlace,
}: {
  map: L.Map | null;
  onPlace(point: MapPoint): void;
}) {
  const latest = useRef(onPlace);
  latest.current = onPlace;
  useEffect(() => {
    if (!map) return;
    const onClick = (event: L.LeafletMouseEvent) =>
      latest.current({ lat: event.latlng.lat, lng: event.latlng.lng });
    map.on('click', onClick);
    return () => {
      map.off('click', onClick);
    };
  }, [map]);
  return null;
}

/** The OpenStreetMap view with the draggable clinic pin and its clock-in circle. */
export function ClinicMap({ pin, radius, onPlace }: ClinicMapProps) {
  const holder = useRef<HTMLDivElement>(null);
  const [map, setMap] = useState<L.Map | null>(null);
  const marker = useRef<L.Marker | null>(null);
  const circle = useRef<L.Circle | null>(null);
  const latest = useRef(onPlace);
  latest.current = onPlace;
  const initialPin = useRef(pin);

  useEffect(() => {
    if (!holder.current) return;
    const view = mapView(initialPin.current);
    const created = L.map(holder.current).setView([view.center.lat, view.center.lng], view.zoom);
    L.tileLayer(MAP_TILES_URL, { attribution: MAP_ATTRIBUTION, maxZoom: 19 }).addTo(created);
    setMap(created);
    return () => {
      created.remove();
      marker.current = null;
      circle.current = null;
    };
  }, []);

  useEffect(() => {
    if (!map) return;
    if (!pin) {
      marker.current?.remove();
      circle.current?.remove();
      marker.current = null;
      circle.current = null;
      return;
    }
    const at: L.LatLngExpression = [pin.lat, pin.lng];
    if (!marker.current) {
      marker.current = L.marker(at, { icon: PIN_ICON, draggable: true }).addTo(map);
      marker.current.on('dragend', (event) => {
        const where = (event.target as L.Marker).getLatLng();
        latest.current({ lat: where.lat, lng: where.lng });
      });
      circle.current = L.circle(at, {
        radius,
        color: '#7c3aed',
        fillOpacity: 0.1,
      }).addTo(map);
    } else {
      marker.current.setLatLng(at);
      circle.current?.setLatLng(at);
    }
    circle.current?.setRadius(radius);
    // A pin found by search or by the device lies elsewhere: follow it.
    if (!map.getBounds().contains(at)) map.setView(at, 15);
  }, [map, pin, radius]);

  return (
    <div
      ref={holder}
      data-testid="clinic-map"
      className="h-80 w-full overflow-hidden rounded-xl border border-gray-200"
    >
      <MapClickPlacer map={map} onPlace={onPlace} />
    </div>
  );
}
