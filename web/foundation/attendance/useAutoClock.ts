import { useCallback, useEffect, useRef, useState } from 'react';
import { useAuth } from '../auth/AuthProvider';
import { backendClient } from '../backend/backendClient';
import { useCurrentClinic } from '../clinic/useCurrentClinic';
import { useToast } from '../ui/ToastProvider';
import { attendanceDayKey } from './attendanceDay';
import { readStaffId, readTodayAttendance, writeClockIn, writeClockOut } from './attendanceRecords';
import { readClinicLocation } from './clinicLocation';
import { checkPosition, shownDistance } from './positionCheck';

export type ClockStatus = 'off' | 'on' | 'checking' | 'out-of-range';

export interface AutoClockState {
  staffId: string | null;
  status: ClockStatus;
  clockedOutToday: boolean;
  busy: boolean;
  loaded: boolean;
  toggle(): void;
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
  const [staffId, setStaffId] = useState<string | null>(null);
  const [status, setStatusState] = useState<ClockStatus>('off');
  const [clockedOutToday, setClockedOutToday] = useState(false);
  const [busy, setBusy] = useState(false);
  const [loaded, setLoaded] = useState(false);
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

  useEffect(() => {
    let active = true;
    const pending = timers.current;
    void (async () => {
      const { data } = await backendClient.auth.getSession();
      const userId = data?.session?.user.id;
      if (!userId) {
        if (active) setLoaded(true);
        return;
      }
      const staff = await readStaffId(userId);
      if (staff.error) console.error('The staff row could not be read:', staff.error.message);
      if (!active) return;
      if (!staff.data) {
        setLoaded(true);
        return;
      }
      setStaffId(staff.data);
      const today = await readTodayAttendance(staff.data, attendanceDayKey());
      if (today.error) console.error("Today's attendance could not be read:", today.error.message);
      if (!active) return;
      if (today.data?.clock_in_at && !today.data.clock_out_at) setStatus('on');
      if (today.data?.clock_out_at) setClockedOutToday(true);
      setLoaded(true);
    })();
    return () => {
      active = false;
      for (const timer of pending) clearTimeout(timer);
      pending.clear();
    };
  }, [setStatus]);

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

  return { staffId, status, clockedOutToday, busy, loaded, toggle };
}
