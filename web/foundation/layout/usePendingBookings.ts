import { useCallback, useEffect, useState } from 'react';
import { backendClient } from '../backend/backendClient';
import { readPendingBookings, type PendingBooking } from './pendingBookings';

export const PENDING_BOOKINGS_TOPIC = 'public:appointments';

/**
 * The clinic's pending appointments, reloaded on every change of the appointments table
 * that the live channel reports. A failed read keeps the list shown before.
 */
export function usePendingBookings(
  userId: string | null,
  role: string | null,
  clinicId: string | null,
): { pending: PendingBooking[]; reload(): Promise<void> } {
  const [pending, setPending] = useState<PendingBooking[]>([]);

  const reload = useCallback(async () => {
    if (!clinicId) {
      setPending([]);
      return;
    }
    const { data, error } = await readPendingBookings(clinicId);
    if (error) console.error('Could not read the pending bookings:', error.message);
    else setPending(data ?? []);
  }, [clinicId]);

  useEffect(() => {
    void reload();
    if (!clinicId) return;
    const channel = backendClient
      .channel(PENDING_BOOKINGS_TOPIC)
      .on(
        { event: '*', schema: 'public', table: 'appointments', filter: `clinic_id=eq.${clinicId}` },
        () => void reload(),
      )
      .subscribe();
    return () => backendClient.removeChannel(channel);
  }, [userId, role, clinicId, reload]);

  return { pending, reload };
}
