import { useCallback, useEffect, useRef, useState } from 'react';
import type { User } from '../../foundation/backend/authClient';
import { totalOwed } from '../../billing/amountOwed';
import { backendClient } from '../../foundation/backend/backendClient';
import type { DashboardLists } from './dashboardFigures';
import type { Row } from './dashboardPeriods';
import { readCardLists, readScheduleRows } from './dashboardReads';

export const DASHBOARD_CHANNEL = 'dashboard:appointments';

export interface DashboardData {
  /** The lists the cards are worked out from, with only the columns they use. */
  lists: DashboardLists;
  /** The appointments of the day the load ran, with what the schedule shows. */
  schedule: Row[];
  /** What the invoices still owe after discounts (`totalOwed`), whatever the period. */
  outstanding: number;
  greetingName: string;
  loading: boolean;
}

const EMPTY_LISTS: DashboardLists = { patients: [], appointments: [], invoices: [] };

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

async function loadDashboard(
  clinicId: string,
  rootClinicId: string,
  dayKey: string,
): Promise<Omit<DashboardData, 'loading'>> {
  const signedIn = await backendClient.auth.getUser();
  const user = signedIn.data?.user ?? null;
  const [staff, lists, schedule] = await Promise.all([
    user
      ? backendClient
          .from<{ name: string | null }>('staff')
          .select('name')
          .eq('user_id', user.id)
          .limit(1)
          .maybeSingle()
      : Promise.resolve({ data: null, error: null }),
    readCardLists(clinicId, rootClinicId),
    readScheduleRows(clinicId, dayKey),
  ]);
  const staffName = staff.error ? null : staff.data?.name?.trim() || null;
  // Exact decimals over every invoice are the costliest figure (about 170 ms for 120,000):
  // worked out in a task of their own, between taking in the answers and drawing them.
  await new Promise((resolve) => setTimeout(resolve, 0));
  const outstanding = totalOwed(lists.invoices);
  return {
    lists,
    schedule,
    outstanding,
    greetingName: staffName ?? (user ? (metadataName(user) ?? emailName(user)) : null) ?? 'there',
  };
}

/**
 * The dashboard's lists for the clinic in use, reloaded on request, on every change to the
 * clinic's appointments and when the local day `dayKey` turns. When loads overlap, only the
 * newest one's answer is kept. Nothing is read while `enabled` is false (the lock is up).
 */
export function useDashboardData(
  clinicId: string | null,
  rootClinicId: string | null,
  dayKey: string,
  enabled = true,
) {
  const [data, setData] = useState<DashboardData>({
    lists: EMPTY_LISTS,
    schedule: [],
    outstanding: 0,
    greetingName: 'there',
    loading: true,
  });
  const latest = useRef(0);

  const reload = useCallback(() => {
    if (!enabled || !clinicId || !rootClinicId) return;
    latest.current += 1;
    const request = latest.current;
    setData((current) => ({ ...current, loading: true }));
    void loadDashboard(clinicId, rootClinicId, dayKey).then((loaded) => {
      if (request === latest.current) setData({ ...loaded, loading: false });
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
