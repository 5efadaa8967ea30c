import { useEffect, useState } from 'react';
import { loadBusyAppointments } from './appointmentsData';
import { busyRanges } from './bookingModel';
import type { Appointment } from './calendarModel';

/** The booked times the form's offers leave out, or why they are not known yet. */
export interface BusyTimes {
  /** `none`: no doctor chosen, so nothing to offer. */
  state: 'none' | 'loading' | 'failed' | 'ready';
  rows: readonly Appointment[];
}

const NONE: BusyTimes = { state: 'none', rows: [] };
const LOADING: BusyTimes = { state: 'loading', rows: [] };

/**
 * The chosen doctor's bookings on the days the offers for the chosen day need (see
 * `busyRanges`), read again when the doctor or those days change; a read the change
 * overtakes is cancelled. Without a doctor nothing is offered, so nothing is read.
 */
export function useBusyAppointments(
  clinicId: string | null,
  doctorId: string,
  chosenKey: string,
  todayKey: string,
): BusyTimes {
  const [busy, setBusy] = useState<BusyTimes & { key: string }>({ ...NONE, key: '' });
  const ranges = busyRanges(chosenKey, todayKey);
  const rangesKey = JSON.stringify(ranges);
  const key = clinicId && doctorId ? `${clinicId} ${doctorId} ${rangesKey}` : '';

  useEffect(() => {
    if (!clinicId || !doctorId) return;
    const controller = new AbortController();
    void loadBusyAppointments(clinicId, doctorId, JSON.parse(rangesKey), controller.signal).then(
      (read) => {
        if (controller.signal.aborted) return;
        setBusy(
          read.error
            ? { state: 'failed', rows: [], key }
            : { state: 'ready', rows: read.rows, key },
        );
      },
    );
    return () => controller.abort();
  }, [clinicId, doctorId, rangesKey, key]);

  if (!key) return NONE;
  return busy.key === key ? busy : LOADING;
}
