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
  /** Why a step could not be checked; while set, the steps are not known. */
  failed: string | null;
  /** Reads everything again; the same function for the life of the hook. */
  refresh(): void;
}

async function readSetupItems(): Promise<{ items: SetupItem[]; failed: string | null }> {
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
  // A step whose read failed is not known to be undone: the list says it could not be checked.
  const error = settings.error ?? staff.error ?? procedures.error ?? security.error;
  return {
    items: setupItems({
      settings: settings.error ? null : settings.data,
      staffCount: staff.error ? null : (staff.data?.length ?? null),
      hasProcedure: !procedures.error && (procedures.data?.length ?? 0) > 0,
      hasMasterPassword: !security.error && hasMasterPassword(security.data),
    }),
    failed: error ? error.message : null,
  };
}

/**
 * The clinic's set-up steps and how far they have come, read while `wanted` (the list is
 * open, or may open by itself): a list nobody can see is not read, so no failure of it goes
 * unsaid.
 */
export function useSetupChecklist(wanted = true): SetupChecklist {
  const [items, setItems] = useState<SetupItem[]>([]);
  const [loading, setLoading] = useState(true);
  const [failed, setFailed] = useState<string | null>(null);
  const latest = useRef(0);
  const mounted = useRef(true);

  const refresh = useCallback(() => {
    latest.current += 1;
    const request = latest.current;
    setLoading(true);
    void readSetupItems().then((next) => {
      if (!mounted.current || request !== latest.current) return;
      setItems(next.items);
      setFailed(next.failed);
      setLoading(false);
    });
  }, []);

  useEffect(() => {
    mounted.current = true;
    if (wanted) refresh();
    return () => {
      mounted.current = false;
    };
  }, [refresh, wanted]);

  return { items, loading, failed, refresh, ...setupProgress(items) };
}
