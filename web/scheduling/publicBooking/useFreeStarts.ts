import { useEffect, useState } from 'react';
import { backendClient } from '../../foundation/backend/backendClient';
import { getDayHours } from '../slotEngine';
import type { BookingClinic } from './bookingAnswers';
import { dateFromKey } from './bookingCalendar';
import { busyIntervals, laneCount, publicFreeStarts } from './publicFreeStarts';

export interface FreeStarts {
  /** False while the chosen date's times are being read. */
  ready: boolean;
  starts: string[];
  message: string | null;
}

const CLOSED_MESSAGE = 'Clinic is closed on this day.';
const NONE_MESSAGE = 'No slots available for this date.';

interface Answer {
  key: string;
  starts: string[];
}

/** The free starts of the chosen date; an answer for an earlier choice is dropped. */
export function useFreeStarts(
  clinic: BookingClinic | null,
  dateKey: string,
  durationMinutes: number,
): FreeStarts {
  const [answer, setAnswer] = useState<Answer | null>(null);
  const date = dateFromKey(dateKey);
  const closed =
    clinic !== null && date !== null && getDayHours(clinic.operating_hours, date).closed;
  const requestKey = clinic && date ? `${clinic.clinic_id}|${dateKey}|${durationMinutes}` : null;

  useEffect(() => {
    if (!clinic || !requestKey || closed) return;
    const day = dateFromKey(dateKey) as Date;
    let current = true;
    void backendClient
      .rpc('get_public_busy_slots', { p_clinic_id: clinic.clinic_id, p_date: dateKey })
      .then(({ data, error }) => {
        if (!current) return;
        // A failed read offers the day as if nothing were booked.
        const busy = error ? [] : busyIntervals(data);
        const lanes = laneCount(clinic.doctor_count);
        setAnswer({
          key: requestKey,
          starts: publicFreeStarts(clinic.operating_hours, day, lanes, busy, durationMinutes),
        });
      });
    return () => {
      current = false;
    };
  }, [clinic, requestKey, closed, dateKey, durationMinutes]);

  if (!requestKey) return { ready: true, starts: [], message: null };
  if (closed) return { ready: true, starts: [], message: CLOSED_MESSAGE };
  if (answer?.key !== requestKey) return { ready: false, starts: [], message: null };
  return {
    ready: true,
    starts: answer.starts,
    message: answer.starts.length === 0 ? NONE_MESSAGE : null,
  };
}
