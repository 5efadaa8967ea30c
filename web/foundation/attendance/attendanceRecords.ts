import { backendClient } from '../backend/backendClient';
import type { BackendResult } from '../backend/types';
import type { PositionCheck } from './positionCheck';

export interface TodayAttendance {
  id: string;
  clock_in_at: string | null;
  clock_out_at: string | null;
}

export async function readTodayAttendance(
  staffId: string,
  day: string,
): Promise<BackendResult<TodayAttendance | null>> {
  const { data, error } = await backendClient
    .from<TodayAttendance>('attendance')
    .select('id, clock_in_at, clock_out_at')
    .eq('staff_id', staffId)
    .eq('date', day)
    .maybeSingle();
  return { data: data ?? null, error };
}

/** Files the clock-in on the member's row of the day; the columns not named keep their values. */
export async function writeClockIn(staffId: string, day: string, check: PositionCheck) {
  return backendClient.from('attendance').upsert(
    {
      staff_id: staffId,
      date: day,
      clock_in_at: new Date().toISOString(),
      clock_in_lat: check.position.lat,
      clock_in_lng: check.position.lng,
      clock_in_distance_meters: check.distance,
      status: 'present',
    },
    { onConflict: 'staff_id,date' },
  );
}

/** Sets the clock-out on the member's row of the day; answers how many rows it changed. */
export async function writeClockOut(staffId: string, day: string): Promise<BackendResult<number>> {
  const { data, error } = await backendClient
    .from<{ id: string; clock_out_at: string }>('attendance')
    .update({ clock_out_at: new Date().toISOString() })
    .eq('staff_id', staffId)
    .eq('date', day)
    .select('id');
  if (error) return { data: null, error };
  return { data: data?.length ?? 0, error: null };
}
