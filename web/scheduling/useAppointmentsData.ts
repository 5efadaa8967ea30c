import { startTransition, useCallback, useEffect, useRef, useState } from 'react';
import { backendClient } from '../foundation/backend/backendClient';
import {
  loadAppointments,
  loadClinicSettings,
  loadDoctors,
  loadTeamCounts,
} from './appointmentsData';
import type { ClinicInfo } from './bookingModel';
import type { Appointment, Doctor } from './calendarModel';
import { ensureClinicSlug } from './ensureClinicSlug';
import type { OperatingHours } from './slotEngine';

export const RELOAD_INTERVAL_MS = 15_000;
export const CHANNEL_TOPIC = 'appointments-page:appointments';

export interface AppointmentsData {
  /** The appointments dated from the first day asked for onwards. */
  appointments: Appointment[];
  doctors: Doctor[];
  /** The team list's counts over every appointment, by doctor id and `unassigned`. */
  teamCounts: Map<string, number>;
  loading: boolean;
  clinic: ClinicInfo;
  hours: OperatingHours;
  slug: string;
  setSlug(slug: string): void;
  reload(): Promise<void>;
}

const DEFAULT_CLINIC: ClinicInfo = { name: 'Veltrano', phone: '', address: '', locationLink: '' };

/**
 * The calendar's lists, kept current by a 15-second reload and the change channel, and the
 * clinic's settings and booking slug. The appointments are those dated `fromKey` or later
 * (the shown month's grid, today and every day ahead); a new `fromKey` reads again. Loads
 * may overlap: each is numbered, and an answer that a newer load has overtaken is dropped.
 */
export function useAppointmentsData(clinicId: string | null, fromKey: string): AppointmentsData {
  const [appointments, setAppointments] = useState<Appointment[]>([]);
  const [doctors, setDoctors] = useState<Doctor[]>([]);
  const [teamCounts, setTeamCounts] = useState<Map<string, number>>(() => new Map());
  const [loading, setLoading] = useState(true);
  const [clinic, setClinic] = useState<ClinicInfo>(DEFAULT_CLINIC);
  const [hours, setHours] = useState<OperatingHours>(null);
  const [slug, setSlug] = useState('');
  const latestLoad = useRef(0);

  const reload = useCallback(async () => {
    if (!clinicId) return;
    const ticket = ++latestLoad.current;
    setLoading(true);
    const [nextAppointments, [nextDoctors, nextCounts]] = await Promise.all([
      loadAppointments(clinicId, fromKey),
      loadDoctors(clinicId).then(
        async (found) =>
          [
            found,
            await loadTeamCounts(
              clinicId,
              found.map((doctor) => doctor.id),
            ),
          ] as const,
      ),
    ]);
    if (ticket !== latestLoad.current) return;
    // A year of appointments draws many cards: as a transition the drawing yields to the
    // browser in small steps instead of one long task.
    startTransition(() => {
      setAppointments(nextAppointments);
      setDoctors(nextDoctors);
      setTeamCounts(nextCounts);
      setLoading(false);
    });
  }, [clinicId, fromKey]);

  useEffect(() => {
    if (!clinicId) return;
    let active = true;
    void loadClinicSettings(clinicId).then((row) => {
      if (!active || !row) return;
      setClinic((current) => ({
        name: row.clinic_name || current.name,
        phone: row.phone || current.phone,
        address: row.address || current.address,
        locationLink: row.location_link || current.locationLink,
      }));
      if (row.operating_hours && typeof row.operating_hours === 'object') {
        setHours(row.operating_hours);
      }
    });
    void ensureClinicSlug(clinicId).then((found) => {
      if (active && found) setSlug(found);
    });
    return () => {
      active = false;
    };
  }, [clinicId]);

  // Runs again for a new clinic and for a new first day.
  useEffect(() => {
    if (!clinicId) return;
    void reload();
    const timer = setInterval(() => void reload(), RELOAD_INTERVAL_MS);
    const channel = backendClient
      .channel(CHANNEL_TOPIC)
      .on(
        { event: '*', schema: 'public', table: 'appointments', filter: `clinic_id=eq.${clinicId}` },
        () => void reload(),
      )
      .subscribe((status, message) => {
        if (status === 'CHANNEL_ERROR') console.error('Appointment updates stopped:', message);
      });
    return () => {
      clearInterval(timer);
      backendClient.removeChannel(channel);
      // Answers still on their way belong to the old clinic or first day.
      latestLoad.current++;
    };
  }, [clinicId, reload]);

  return { appointments, doctors, teamCounts, loading, clinic, hours, slug, setSlug, reload };
}
