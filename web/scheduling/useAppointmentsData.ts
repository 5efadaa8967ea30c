import { startTransition, useCallback, useEffect, useRef, useState, type RefObject } from 'react';
import { backendClient } from '../foundation/backend/backendClient';
import {
  loadAppointments,
  loadClinicSettings,
  loadDayMarks,
  loadDoctors,
  loadMonthDays,
  loadTeamCounts,
  type DayMark,
  type MonthDay,
} from './appointmentsData';
import type { ClinicInfo } from './bookingModel';
import type { Appointment, DayRange, Doctor } from './calendarModel';
import { ensureClinicSlug } from './ensureClinicSlug';
import type { OperatingHours } from './slotEngine';

export const RELOAD_INTERVAL_MS = 15_000;
export const CHANNEL_TOPIC = 'appointments-page:appointments';

export interface AppointmentsData {
  /**
   * The appointments of the view's days (of the last days read while new ones load); in the
   * month view those its days draw.
   */
  appointments: Appointment[];
  /** In the month view, each day with appointments the filter shows, by date key. */
  monthDays: Map<string, MonthDay> | null;
  /** The date and doctor of each appointment of the marked days. */
  marks: DayMark[];
  /** The shown days could not be read: what they hold is unknown. */
  failed: boolean;
  doctors: Doctor[];
  /** The doctors could not be read: the team list and its counts are unknown. */
  teamFailed: boolean;
  /** The team list's counts over every appointment, by doctor id and `unassigned`. */
  teamCounts: Map<string, number>;
  loading: boolean;
  clinic: ClinicInfo;
  hours: OperatingHours;
  slug: string;
  setSlug(slug: string): void;
  reload(): Promise<void>;
}

interface Days {
  /** The days read, as `daysKey` names them. */
  key: string;
  appointments: Appointment[] | null;
  monthDays: Map<string, MonthDay> | null;
  marks: DayMark[] | null;
}

const daysKey = (shown: DayRange, marked: DayRange | null, hidden: string | null) =>
  `${shown.from}..${shown.to} ${marked ? `${marked.from}..${marked.to}` : ''} ${hidden ?? ''}`;

/** The month's days as read, and the cards they draw in their order. */
function monthOf(days: MonthDay[]): Pick<Days, 'appointments' | 'monthDays'> {
  return {
    appointments: days.flatMap((day) => day.cards),
    monthDays: new Map(days.map((day) => [day.date, day])),
  };
}

interface Team {
  doctors: Doctor[];
  failed: boolean;
  counts: Map<string, number>;
}

const DEFAULT_CLINIC: ClinicInfo = { name: 'Veltrano', phone: '', address: '', locationLink: '' };

/** Cancels the load still on its way in `current` and answers the signal of a new one. */
function restart(current: RefObject<AbortController | null>): AbortSignal {
  current.current?.abort();
  current.current = new AbortController();
  return current.current.signal;
}

/**
 * The calendar's lists, kept current by a 15-second reload and the change channel, and the
 * clinic's settings and booking slug. Only the shown days are read: the appointments of
 * `shown` and, when `marked` is given, the date and doctor of those of `marked` (the small
 * calendar's dots; without it the shown appointments mark their days). With `monthHidden`
 * (the month view, and the team entries its filter hides) the server counts each day's
 * appointments and gives the first cards, rather than every row of the 42 days. New days read again
 * at once; the doctors and the server's team counts are read at the first load, by the
 * reload, the channel and `reload`. A load that a newer one overtakes is cancelled.
 */
export function useAppointmentsData(
  clinicId: string | null,
  shown: DayRange,
  marked: DayRange | null,
  monthHidden: readonly string[] | null = null,
): AppointmentsData {
  const [days, setDays] = useState<Days>({
    key: '',
    appointments: [],
    monthDays: null,
    marks: [],
  });
  const [team, setTeam] = useState<Team>({ doctors: [], failed: false, counts: new Map() });
  const [daysLoading, setDaysLoading] = useState(true);
  const [teamLoading, setTeamLoading] = useState(true);
  const [clinic, setClinic] = useState<ClinicInfo>(DEFAULT_CLINIC);
  const [hours, setHours] = useState<OperatingHours>(null);
  const [slug, setSlug] = useState('');
  const daysLoad = useRef<AbortController | null>(null);
  const teamLoad = useRef<AbortController | null>(null);
  const { from, to } = shown;
  const markFrom = marked?.from ?? null;
  const markTo = marked?.to ?? null;
  const hiddenKey = monthHidden ? JSON.stringify([...monthHidden].sort()) : null;

  const loadDays = useCallback(async () => {
    if (!clinicId) return;
    const signal = restart(daysLoad);
    setDaysLoading(true);
    const shownDays = { from, to };
    const markedDays = markFrom && markTo ? { from: markFrom, to: markTo } : null;
    const key = daysKey(shownDays, markedDays, hiddenKey);
    if (hiddenKey !== null) {
      const month = await loadMonthDays(shownDays, JSON.parse(hiddenKey) as string[], signal);
      if (signal.aborted) return;
      startTransition(() => {
        setDays(
          month.rows
            ? { key, ...monthOf(month.rows), marks: [] }
            : { key, appointments: null, monthDays: null, marks: [] },
        );
        setDaysLoading(false);
      });
      return;
    }
    const [cards, marks] = await Promise.all([
      loadAppointments(clinicId, shownDays, signal),
      markedDays ? loadDayMarks(clinicId, markedDays, signal) : null,
    ]);
    if (signal.aborted) return;
    // A busy week draws many cards: as a transition the drawing yields to the browser in
    // small steps instead of one long task.
    startTransition(() => {
      setDays({
        key,
        appointments: cards.rows,
        monthDays: null,
        marks: marks ? marks.rows : cards.rows,
      });
      setDaysLoading(false);
    });
  }, [clinicId, from, to, markFrom, markTo, hiddenKey]);

  const loadTeam = useCallback(async () => {
    if (!clinicId) return;
    const signal = restart(teamLoad);
    setTeamLoading(true);
    const found = await loadDoctors(clinicId, signal);
    const counts = found.rows
      ? await loadTeamCounts(
          clinicId,
          found.rows.map((doctor) => doctor.id),
          signal,
        )
      : new Map<string, number>();
    if (signal.aborted) return;
    startTransition(() => {
      // Without a fresh list the last one keeps the colours; the page says it is stale.
      setTeam((last) => ({
        doctors: found.rows ?? last.doctors,
        failed: found.rows === null,
        counts,
      }));
      setTeamLoading(false);
    });
  }, [clinicId]);

  const reload = useCallback(async () => {
    await Promise.all([loadDays(), loadTeam()]);
  }, [loadDays, loadTeam]);
  // The timer and the channel live as long as the clinic and always run the latest load.
  const latestReload = useRef(reload);
  useEffect(() => {
    latestReload.current = reload;
  }, [reload]);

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

  // Runs again for new days: the answer for the days left behind is no longer wanted.
  useEffect(() => {
    void loadDays();
    return () => daysLoad.current?.abort();
  }, [loadDays]);

  useEffect(() => {
    if (!clinicId) return;
    void loadTeam();
    const timer = setInterval(() => void latestReload.current(), RELOAD_INTERVAL_MS);
    const channel = backendClient
      .channel(CHANNEL_TOPIC)
      .on(
        { event: '*', schema: 'public', table: 'appointments', filter: `clinic_id=eq.${clinicId}` },
        () => void latestReload.current(),
      )
      .subscribe((status, message) => {
        if (status === 'CHANNEL_ERROR') console.error('Appointment updates stopped:', message);
      });
    return () => {
      clearInterval(timer);
      backendClient.removeChannel(channel);
      teamLoad.current?.abort();
    };
  }, [clinicId, loadTeam]);

  const current = days.key === daysKey(shown, marked, hiddenKey);
  return {
    appointments: days.appointments ?? [],
    monthDays: days.monthDays,
    marks: days.marks ?? [],
    failed: current && (days.appointments === null || days.marks === null),
    doctors: team.doctors,
    teamFailed: team.failed,
    teamCounts: team.counts,
    loading: daysLoading || teamLoading,
    clinic,
    hours,
    slug,
    setSlug,
    reload,
  };
}
