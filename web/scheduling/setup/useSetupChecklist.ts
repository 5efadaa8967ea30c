import { useCallback, useEffect, useRef, useState } from 'react';
import { backendClient } from '../../foundation/backend/backendClient';
import { fetchClinicSettings, hasMasterPassword } from '../../foundation/security/masterPassword';
import { SETUP_COLUMNS, setupItems, setupProgress, type SetupItem } from './setupChecklist';

export interface SetupChecklist {
  items: SetupItem[];
  percent: number;
  doneCount: number;
  total: number;
  loading: boolean;
  /** Reads everything again; the same function for the life of the hook. */
  refresh(): void;
}

async function readSetupItems(): Promise<SetupItem[]> {
  const [settings, staff, procedures, security] = await Promise.all([
    backendClient
      .from<Record<string, unknown>>('clinic_settings')
      .select(SETUP_COLUMNS)
      .limit(1)
      .maybeSingle(),
    backendClient.from<{ id: string }>('staff').select('id'),
    backendClient.from<{ id: string }>('procedures').select('id').limit(1),
    fetchClinicSettings(),
  ]);
  // A failed read leaves its steps undone; nothing more is said about it.
  return setupItems({
    settings: settings.error ? null : settings.data,
    staffCount: staff.error ? null : (staff.data?.length ?? null),
    hasProcedure: !procedures.error && (procedures.data?.length ?? 0) > 0,
    hasMasterPassword: !security.error && hasMasterPassword(security.data),
  });
}

/** The clinic's set-up steps and how far they have come. */
export function useSetupChecklist(): SetupChecklist {
  const [items, setItems] = useState<SetupItem[]>([]);
  const [loading, setLoading] = useState(true);
  const latest = useRef(0);
  const mounted = useRef(true);

  const refresh = useCallback(() => {
    latest.current += 1;
    const request = latest.current;
    setLoading(true);
    void readSetupItems().then((next) => {
      if (!mounted.current || request !== latest.current) return;
      setItems(next);
      setLoading(false);
    });
  }, []);

  useEffect(() => {
    mounted.current = true;
    refresh();
    return () => {
      mounted.current = false;
    };
  }, [refresh]);

  return { items, loading, refresh, ...setupProgress(items) };
}
