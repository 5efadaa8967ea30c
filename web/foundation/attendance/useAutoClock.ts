import { useCallback, useEffect, useRef, useState } from 'react';
import { useAuth } from '../auth/AuthProvider';
import { useSession } from '../auth/session';
import { useCurrentClinic } from '../clinic/useCurrentClinic';
import { readData, useRead } from '../backend/useRead';
import { useToast } from '../ui/ToastProvider';
import { attendanceDayKey } from './attendanceDay';
import {
  readTodayAttendance,
  writeClockIn,
  writeClockOut,
  type TodayAttendance,
} from './attendanceRecords';
import { readClinicLocation } from './clinicLocation';
import { checkPosition, shownDistance } from './positionCheck';

export type ClockStatus = 'off' | 'on' | 'checking' | 'out-of-range';

export interface AutoClockState {
  staffId: string | null;
  status: ClockStatus;
  clockedOutToday: boolean;
  busy: boolean;
  loaded: boolean;
  /** Why today's clock could not be read, or null; the switch waits for a read that answers. */
  failed: string | null;
  retry(): void;
  toggle(): void;
}

interface TodayClock {
  staffId: string | null;
  today: TodayAttendance | null;
}

/** How long a refusal shows red before the switch returns. */
export const OUT_OF_RANGE_MS = 2500;

/**
 * The signed-in staff member's clock for today, fenced by the clinic's pin and radius.
 * Loads once per mount; `toggle` clocks out while on and clocks in otherwise.
 */
export function useAutoClock(): AutoClockState {
  const { showToast } = useToast();
  const { clinicId } = useCurrentClinic();
  const { role } = useAuth();
  const [status, setStatusState] = useState<ClockStatus>('off');
  const [clockedOutToday, setClockedOutToday] = useState(false);
  const [busy, setBusy] = useState(false);
  // The timers compare against the latest status, not the one their click saw.
  const statusRef = useRef<ClockStatus>('off');
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());

  const setStatus = useCallback((next: ClockStatus) => {
    statusRef.current = next;
    setStatusState(next);
  }, []);

  const returnAfterRefusal = useCallback(
    (fallback: ClockStatus) => {
      const timer = setTimeout(() => {
        timers.current.delete(timer);
        if (statusRef.current === 'out-of-range') setStatus(fallback);
      }, OUT_OF_RANGE_MS);
      timers.current.add(timer);
    },
    [setStatus],
  );

  // Who is signed in comes with the session; how today's clock stands is read once the
  // session holds the staff row. Until both are known the switch does nothing, so a failed
  // read can never clock in over a clock-in already made. A failed session is said once by
  // the page, not again here.
  const session = useSession();
  const { loading: sessionLoading, userId } = session;
  const held = session.facts !== null;
  const sessionStaffId = session.facts?.staff?.id ?? null;
  const today = useRead<TodayClock>(() => {
    if (sessionLoading || (userId && !held)) return null;
    if (!sessionStaffId) return { data: { staffId: null, today: null }, error: null };
    const staffId = sessionStaffId;
    return readTodayAttendance(staffId, attendanceDayKey()).then((row) =>
      row.error
        ? { data: null, error: row.error }
        : { data: { staffId, today: row.data }, error: null },
    );
  }, [sessionLoading, userId, held, sessionStaffId]);
  const read = readData(today);

  useEffect(() => {
    if (!read) return;
    setStatus(read.today?.clock_in_at && !read.today.clock_out_at ? 'on' : 'off');
    setClockedOutToday(Boolean(read.today?.clock_out_at));
  }, [read, setStatus]);

  useEffect(() => {
    const pending = timers.current;
    return () => {
      for (const timer of pending) clearTimeout(timer);
      pending.clear();
    };
  }, []);

  const staffId = read?.staffId ?? null;
  const locate = () => checkPosition(navigator.geolocation, () => readClinicLocation(clinicId));

  const clockIn = async (id: string) => {
    setStatus('checking');
    setBusy(true);
    const outcome = await locate();
    if (outcome.kind === 'failed') {
      showToast(outcome.message, 'error');
      setBusy(false);
      setStatus('off');
      return;
    }
    const { check } = outcome;
    if (!check.inRange) {
      setStatus('out-of-range');
      setBusy(false);
      showToast(
        `Too far from the clinic (${shownDistance(check.distance)}m away) — could not clock in.`,
        'error',
      );
      returnAfterRefusal('off');
      return;
    }
    const { error } = await writeClockIn(id, attendanceDayKey(), check);
    setBusy(false);
    if (error) {
      setStatus('off');
      showToast('Could not clock in. Try again.', 'error');
      return;
    }
    setStatus('on');
    showToast('Clocked in.');
  };

  const clockOut = async (id: string) => {
    setBusy(true);
    if (role !== 'admin') {
      setStatus('checking');
      const outcome = await locate();
      if (outcome.kind === 'failed') {
        showToast(outcome.message, 'error');
        setBusy(false);
        setStatus('on');
        return;
      }
      if (!outcome.check.inRange) {
        setStatus('out-of-range');
        setBusy(false);
        showToast(
          `Too far from the clinic (${shownDistance(outcome.check.distance)}m away) — clock out only works from the clinic location.`,
          'error',
        );
        returnAfterRefusal('on');
        return;
      }
    }
    const { data: changed, error } = await writeClockOut(id, attendanceDayKey());
    setBusy(false);
    if (error) {
      setStatus('on');
      showToast(`Could not clock out: ${error.message}`, 'error');
      return;
    }
    if (!changed) {
      // No clock-in of today to close (the day turned since it was made): nothing was saved.
      setStatus('off');
      showToast('Could not clock out: there is no clock-in for today.', 'error');
      return;
    }
    setStatus('off');
    setClockedOutToday(true);
    showToast('Clocked out.');
  };

  const toggle = () => {
    if (!staffId) return;
    if (statusRef.current === 'on') void clockOut(staffId);
    else void clockIn(staffId);
  };

  return {
    staffId,
    status,
    clockedOutToday,
    busy,
    loaded: today.status === 'data',
    failed: today.status === 'failed' ? today.message : null,
    retry: today.retry,
    toggle,
  };
}
