import { useEffect } from 'react';
import { backendClient } from '../backend/backendClient';
import { useRead, type Read } from '../backend/useRead';
import { readPendingBookings, type PendingBooking } from './pendingBookings';

export const PENDING_BOOKINGS_TOPIC = 'public:appointments';

/**
 * The clinic's pending appointments, read again on every change of the appointments table
 * that the live channel reports. A failed read is a failure, never an empty bell.
 */
export function usePendingBookings(
  userId: string | null,
  role: string | null,
  clinicId: string | null,
): Read<PendingBooking[]> {
  const read = useRead<PendingBooking[]>(
    () => (clinicId ? readPendingBookings(clinicId) : { data: [], error: null }),
    [userId, role, clinicId],
  );
  const { retry } = read;

  useEffect(() => {
    if (!clinicId) return;
    const channel = backendClient
      .channel(PENDING_BOOKINGS_TOPIC)
      .on(
        { event: '*', schema: 'public', table: 'appointments', filter: `clinic_id=eq.${clinicId}` },
        () => retry(),
      )
      .subscribe();
    return () => backendClient.removeChannel(channel);
  }, [userId, role, clinicId, retry]);

  return read;
}
