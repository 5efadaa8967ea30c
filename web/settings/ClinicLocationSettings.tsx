import { AlertTriangle, CheckCircle2, LocateFixed, MapPin, Search } from 'lucide-react';
import { useCallback, useEffect, useRef, useState, type FormEvent } from 'react';
import { geocodeSearch, type PlaceResult } from '../foundation/attendance/geocodeSearch';
import { backendClient } from '../foundation/backend/backendClient';
import { useCurrentClinic } from '../foundation/clinic/useCurrentClinic';
import { usePermissions } from '../foundation/permissions/usePermissions';
import { SectionLoader, Spinner } from '../foundation/ui/Spinner';
import { ClinicMap } from './ClinicMap';
import { CLOCK_IN_RADIUS_OPTIONS, GEOLOCATION_OPTIONS, type MapPoint } from './clinicMapSettings';
import {
  insertClinicSettingsRow,
  readClinicSettingsRow,
  settingsWithDefaults,
} from './clinicSettingsRow';
import { ErrorBox, INPUT_CLASS, SaveButton } from './SettingsCard';

type ReadState = { status: 'loading' } | { status: 'failed'; message: string } | { status: 'read' };

const asNumber = (value: unknown) =>
  value === null || value === undefined || value === '' || !Number.isFinite(Number(value))
    ? null
    : Number(value);

/** Where the clinic is, and how close to it staff must be to clock in. */
export function ClinicLocationSettings() {
  const { clinicId, loading: scopeLoading } = useCurrentClinic();
  const { can } = usePermissions();
  const [read, setRead] = useState<ReadState>({ status: 'loading' });
  const rowId = useRef<string | null>(null);
  const [pin, setPin] = useState<MapPoint | null>(null);
  const [radius, setRadius] = useState(150);
  const [query, setQuery] = useState('');
  const [results, setResults] = useState<PlaceResult[]>([]);
  const [searching, setSearching] = useState(false);
  const [locating, setLocating] = useState(false);
  const [saving, setSaving] = useState(false);
  const [message, setMessage] = useState<string | null>(null);

  const load = useCallback(async () => {
    if (scopeLoading) return;
    setRead({ status: 'loading' });
    const { data, error } = await readClinicSettingsRow(
      backendClient,
      clinicId,
      'id, location_lat, location_lng, location_radius_meters',
    );
    if (error) {
      setRead({ status: 'failed', message: error.message });
      return;
    }
    rowId.current = data?.id ?? null;
    const lat = asNumber(data?.location_lat);
    const lng = asNumber(data?.location_lng);
    setPin(lat !== null && lng !== null ? { lat, lng } : null);
    setRadius(settingsWithDefaults(data).location_radius_meters);
    setRead({ status: 'read' });
  }, [clinicId, scopeLoading]);

  useEffect(() => {
    void load();
  }, [load]);

  const search = async (event: FormEvent) => {
    event.preventDefault();
    if (!query.trim()) return;
    setSearching(true);
    setResults(await geocodeSearch(query));
    setSearching(false);
  };

  const choose = (place: PlaceResult) => {
    setPin({ lat: place.lat, lng: place.lng });
    setResults([]);
    setQuery(place.label);
  };

  const locate = () => {
    if (!('geolocation' in navigator)) {
      setMessage('Location is not available in this browser.');
      return;
    }
    setLocating(true);
    navigator.geolocation.getCurrentPosition(
      (position) => {
        setPin({ lat: position.coords.latitude, lng: position.coords.longitude });
        setLocating(false);
      },
      () => {
        setMessage('Could not get your location. Check location permissions.');
        setLocating(false);
      },
      GEOLOCATION_OPTIONS,
    );
  };

  const save = async () => {
    if (!pin || read.status !== 'read') return;
    setSaving(true);
    setMessage(null);
    const columns = {
      location_lat: pin.lat,
      location_lng: pin.lng,
      location_radius_meters: radius,
    };
    let failed: boolean;
    if (rowId.current) {
      const { error } = await backendClient
        .from('clinic_settings')
        .update(columns)
        .eq('id', rowId.current);
      failed = error !== null;
      if (error) console.error('Could not save the clinic location:', error.message);
    } else if (clinicId) {
      const { error } = await insertClinicSettingsRow(backendClient, clinicId, columns);
      failed = error !== null;
      if (error) console.error('Could not save the clinic location:', error.message);
    } else {
      failed = true;
    }
    setSaving(false);
    if (failed) {
      setMessage('Could not save location.');
      return;
    }
    setMessage('Location saved.');
    await load();
  };

  if (read.status === 'loading') {
    return <SectionLoader />;
  }
  if (read.status === 'failed') {
    return (
      <div>
        <ErrorBox message={`Could not read the clinic location: ${read.message}`} />
        <button
          type="button"
          onClick={() => void load()}
          className="rounded-lg border border-gray-300 px-3 py-1.5 text-sm text-ink hover:bg-gray-50"
        >
          Try again
        </button>
      </div>
    );
  }

  return (
    <div className="flex flex-col gap-4">
      <section className="flex items-center justify-between gap-4 rounded-xl border border-gray-200 bg-white p-4">
        <div>
          <p className="text-sm font-semibold text-ink">
            {pin ? 'Clinic location is set' : 'Clinic location is not set'}
          </p>
          <p className="text-sm text-ink-muted">
            {pin
              ? `Staff must be within ${radius}m to clock in.`
              : 'Staff can currently clock in from anywhere.'}
          </p>
        </div>
        {pin ? (
          <span className="inline-flex items-center gap-1 rounded-full bg-green-100 px-3 py-1 text-xs font-semibold text-green-700">
            <CheckCircle2 aria-hidden="true" className="h-3.5 w-3.5" /> On
          </span>
        ) : (
          <span className="inline-flex items-center gap-1 rounded-full bg-amber-100 px-3 py-1 text-xs font-semibold text-amber-700">
            <AlertTriangle aria-hidden="true" className="h-3.5 w-3.5" /> Off
          </span>
        )}
      </section>
      <section className="flex flex-col gap-4 rounded-xl border border-gray-200 bg-white p-4">
        <div>
          <h2 className="flex items-center gap-2 text-base font-semibold text-ink">
            <MapPin aria-hidden="true" className="h-4 w-4" /> Put the pin on your clinic
          </h2>
          <p className="text-sm text-ink-muted">
            Search for it, tap the map, or drag the pin. The circle shows how far a staff member can
            be and still clock in.
          </p>
        </div>
        <div className="flex flex-wrap items-start gap-2">
          <form onSubmit={(event) => void search(event)} className="relative min-w-64 flex-1">
            <span className="absolute top-1/2 left-3 -translate-y-1/2 text-gray-400">
              {searching ? <Spinner /> : <Search aria-hidden="true" className="h-4 w-4" />}
            </span>
            <input
              type="search"
              aria-label="Search your clinic"
              value={query}
              placeholder="Search your clinic by name or address"
              onChange={(event) => setQuery(event.target.value)}
              className={`${INPUT_CLASS} pl-9`}
            />
            {results.length > 0 && (
              <ul className="absolute z-[1000] mt-1 w-full overflow-hidden rounded-lg border border-gray-200 bg-white shadow-lg">
                {results.map((place) => (
                  <li key={`${place.lat},${place.lng},${place.label}`}>
                    <button
                      type="button"
                      onClick={() => choose(place)}
                      className="w-full px-3 py-2 text-left text-sm text-ink hover:bg-gray-50"
                    >
                      {place.label}
                    </button>
                  </li>
                ))}
              </ul>
            )}
          </form>
          <button
            type="button"
            onClick={locate}
            disabled={locating}
            className="inline-flex items-center gap-2 rounded-lg border border-gray-300 bg-white px-3 py-2 text-sm text-ink hover:bg-gray-50 disabled:opacity-60"
          >
            {locating ? <Spinner /> : <LocateFixed aria-hidden="true" className="h-4 w-4" />}
            Use my location
          </button>
        </div>
        <ClinicMap pin={pin} radius={radius} onPlace={setPin} />
        <p className="text-xs text-ink-muted">
          Tap the map or drag the pin to move it. The shaded circle is how far a staff member can be
          and still clock in.
        </p>
        <div>
          <p className="mb-2 text-sm font-medium text-ink">How far from the clinic still counts</p>
          <div className="flex flex-wrap gap-2">
            {CLOCK_IN_RADIUS_OPTIONS.map((option) => (
              <button
                key={option}
                type="button"
                aria-pressed={radius === option}
                onClick={() => setRadius(option)}
                className={`rounded-lg px-3 py-1.5 text-sm ${
                  radius === option
                    ? 'bg-brand-900 text-white'
                    : 'border border-gray-300 bg-white text-ink hover:bg-gray-50'
                }`}
              >
                {option} m
              </button>
            ))}
          </div>
        </div>
        {message && (
          <p role="status" className="text-sm text-ink">
            {message}
          </p>
        )}
        <SaveButton
          label="Save location"
          busy={saving}
          disabled={!pin || !can('staff', 'edit')}
          onClick={() => void save()}
        />
      </section>
    </div>
  );
}
