import { useCallback, useEffect, useRef, useState } from 'react';
import type { User } from '../../foundation/backend/authClient';
import { backendClient } from '../../foundation/backend/backendClient';
import { cardPeriods, type CardAnswer } from './dashboardFigures';
import type { Row } from './dashboardPeriods';
import { readCards, readScheduleRows } from './dashboardReads';

export const DASHBOARD_CHANNEL = 'dashboard:appointments';

export interface DashboardData {
  /** The cards' figures of every period as the server counted them; null when not read. */
  cards: CardAnswer | null;
  /** Why the figures could not be read, or null. */
  cardsError: string | null;
  /** The appointments of the day the load ran, with what the schedule shows. */
  schedule: Row[];
  /** Why the schedule could not be read, or null. */
  scheduleError: string | null;
  greetingName: string;
  loading: boolean;
  /** How many loads have answered: what is read beside them reads again after each. */
  version: number;
}

function metadataName(user: User): string | null {
  const meta = user.user_metadata;
  const whole = meta.full_name ?? meta.name;
  if (typeof whole === 'string' && whole.trim()) return whole.trim();
  const parts = [meta.first_name, meta.last_name].filter(
    (part): part is string => typeof part === 'string' && part.trim() !== '',
  );
  return parts.length ? parts.map((part) => part.trim()).join(' ') : null;
}

function emailName(user: User): string | null {
  const local = user.email?.split('@')[0];
  return local ? local : null;
}

/** The name the greeting uses: the staff row's, else the account's, else "there". */
async function readGreetingName(): Promise<string> {
  const signedIn = await backendClient.auth.getUser();
  const user = signedIn.data?.user ?? null;
  if (!user) return 'there';
  const staff = await backendClient
    .from<{ name: string | null }>('staff')
    .select('name')
    .eq('user_id', user.id)
    .limit(1)
    .maybeSingle();
  const staffName = staff.error ? null : staff.data?.name?.trim() || null;
  return staffName ?? metadataName(user) ?? emailName(user) ?? 'there';
}

// The cards are counted for the caller's current clinic (and its root's patients and
// invoices) by the server; the schedule names the clinic in its read. None of the reads
// needs another's answer, so all go out together.
async function loadDashboard(
  clinicId: string,
  dayKey: string,
): Promise<Omit<DashboardData, 'loading' | 'version'>> {
  const [greetingName, cards, schedule] = await Promise.all([
    readGreetingName(),
    readCards(cardPeriods(new Date())),
    readScheduleRows(clinicId, dayKey),
  ]);
  if (cards.error) console.error('Could not read the dashboard figures:', cards.error.message);
  if (schedule.error) console.error("Could not read today's schedule:", schedule.error.message);
  return {
    cards: cards.data,
    cardsError: cards.error?.message ?? null,
    schedule: schedule.data ?? [],
    scheduleError: schedule.error?.message ?? null,
    greetingName,
  };
}

/**
 * The dashboard's figures and schedule for the clinic in use, reloaded on request, on every
 * change to the clinic's appointments and when the local day `dayKey` turns (the figures are
 * counted per local day). When loads overlap, only the
 * newest one's answer is kept. Nothing is read while `enabled` is false (the lock is up).
 */
export function useDashboardData(
  clinicId: string | null,
  rootClinicId: string | null,
  dayKey: string,
  enabled = true,
) {
  const [data, setData] = useState<DashboardData>({
    cards: null,
    cardsError: null,
    schedule: [],
    scheduleError: null,
    greetingName: 'there',
    loading: true,
    version: 0,
  });
  const latest = useRef(0);

  const reload = useCallback(() => {
    if (!enabled || !clinicId || !rootClinicId) return;
    latest.current += 1;
    const request = latest.current;
    setData((current) => ({ ...current, loading: true }));
    void loadDashboard(clinicId, dayKey).then((loaded) => {
      if (request === latest.current)
        setData((current) => ({ ...loaded, loading: false, version: current.version + 1 }));
    });
  }, [clinicId, rootClinicId, dayKey, enabled]);

  useEffect(() => {
    reload();
    return () => {
      // Answers of loads started before the clinic changed or the page left are dropped.
      latest.current += 1;
    };
  }, [reload]);

  useEffect(() => {
    if (!enabled || !clinicId) return;
    const channel = backendClient
      .channel(DASHBOARD_CHANNEL)
      .on(
        { event: '*', schema: 'public', table: 'appointments', filter: `clinic_id=eq.${clinicId}` },
        () => reload(),
      )
      .subscribe();
    return () => backendClient.removeChannel(channel);
  }, [clinicId, enabled, reload]);

  /** Changes one of the schedule's appointments in place. */
  const patchAppointment = useCallback((id: unknown, changes: Row) => {
    setData((current) => ({
      ...current,
      schedule: current.schedule.map((row) => (row.id === id ? { ...row, ...changes } : row)),
    }));
  }, []);

  return { ...data, reload, patchAppointment };
}
