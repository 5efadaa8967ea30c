import { useCallback, useEffect, useRef, useState } from 'react';
import type { User } from '../../foundation/backend/authClient';
import { backendClient } from '../../foundation/backend/backendClient';
import type { DashboardLists } from './dashboardFigures';
import type { Row } from './dashboardPeriods';

export const DASHBOARD_CHANNEL = 'dashboard:appointments';

export interface DashboardData {
  lists: DashboardLists;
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

/** Failed list reads count as empty lists; the dashboard says nothing about them. */
const rowsOf = (result: { data: Row[] | null; error: unknown }): Row[] =>
  result.error ? [] : (result.data ?? []);

async function loadDashboard(
  clinicId: string,
  rootClinicId: string,
): Promise<Omit<DashboardData, 'loading'>> {
  const signedIn = await backendClient.auth.getUser();
  const user = signedIn.data?.user ?? null;
  const [staff, patients, appointments, invoices] = await Promise.all([
    user
      ? backendClient
          .from<{ name: string | null }>('staff')
          .select('name')
          .eq('user_id', user.id)
          .limit(1)
          .maybeSingle()
      : Promise.resolve({ data: null, error: null }),
    // Each read names its clinic: patients and invoices are filed under the root clinic,
    // appointments under the clinic in use.
    backendClient
      .from('patients')
      .select('*')
      .eq('clinic_id', rootClinicId)
      .order('created_at', { ascending: false }),
    backendClient
      .from('appointments')
      .select('*, patients(name, phone)')
      .eq('clinic_id', clinicId)
      .order('date', { ascending: false }),
    // The discounts count in what is owed, as on the finance page.
    backendClient
      .from('invoices')
      .select(
        '*, patients(name, phone), invoice_discounts(amount, discount_amount, discount_value, discount_type)',
      )
      .eq('clinic_id', rootClinicId),
  ]);
  const staffName = staff.error ? null : staff.data?.name?.trim() || null;
  return {
    lists: {
      patients: rowsOf(patients),
      appointments: rowsOf(appointments),
      invoices: rowsOf(invoices),
    },
    greetingName: staffName ?? (user ? (metadataName(user) ?? emailName(user)) : null) ?? 'there',
  };
}

/**
 * The dashboard's lists for the clinic in use, reloaded on request and on every change to
 * the clinic's appointments. When loads overlap, only the newest one's answer is kept.
 * Nothing is read while `enabled` is false (the master-password lock is up).
 */
export function useDashboardData(
  clinicId: string | null,
  rootClinicId: string | null,
  enabled = true,
) {
  const [data, setData] = useState<DashboardData>({
    lists: EMPTY_LISTS,
    greetingName: 'there',
    loading: true,
  });
  const latest = useRef(0);

  const reload = useCallback(() => {
    if (!enabled || !clinicId || !rootClinicId) return;
    latest.current += 1;
    const request = latest.current;
    setData((current) => ({ ...current, loading: true }));
    void loadDashboard(clinicId, rootClinicId).then((loaded) => {
      if (request === latest.current) setData({ ...loaded, loading: false });
    });
  }, [clinicId, rootClinicId, enabled]);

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

  /** Changes one loaded appointment in place. */
  const patchAppointment = useCallback((id: unknown, changes: Row) => {
    setData((current) => ({
      ...current,
      lists: {
        ...current.lists,
        appointments: current.lists.appointments.map((row) =>
          row.id === id ? { ...row, ...changes } : row,
        ),
      },
    }));
  }, []);

  return { ...data, reload, patchAppointment };
}
