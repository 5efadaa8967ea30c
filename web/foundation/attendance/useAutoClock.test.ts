import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const mocks = vi.hoisted(() => ({
  showToast: vi.fn(),
  role: 'receptionist' as string | null,
  session: null as unknown as {
    loading: boolean;
    userId: string | null;
    facts: { staff: { id: string } | null } | null;
    error: { message: string } | null;
  },
  readTodayAttendance: vi.fn(),
  writeClockIn: vi.fn(),
  writeClockOut: vi.fn(),
  readClinicLocation: vi.fn(),
}));

vi.mock('../auth/session', () => ({ useSession: () => mocks.session }));
vi.mock('../ui/ToastProvider', () => ({ useToast: () => ({ showToast: mocks.showToast }) }));
vi.mock('../auth/AuthProvider', () => ({ useAuth: () => ({ role: mocks.role }) }));
vi.mock('../clinic/useCurrentClinic', () => ({
  useCurrentClinic: () => ({ clinicId: 'clinic-1', rootClinicId: 'clinic-1', loading: false }),
}));
vi.mock('./attendanceRecords', () => ({
  readTodayAttendance: mocks.readTodayAttendance,
  writeClockIn: mocks.writeClockIn,
  writeClockOut: mocks.writeClockOut,
}));
vi.mock('./clinicLocation', () => ({ readClinicLocation: mocks.readClinicLocation }));

import { attendanceDayKey } from './attendanceDay';
import { OUT_OF_RANGE_MS, useAutoClock } from './useAutoClock';

const PIN = { lat: 12.9716, lng: 77.5946 };
const metresNorth = (metres: number) => PIN.lat + (metres / (6371000 * Math.PI)) * 180;

function standAt(lat: number) {
  vi.stubGlobal('navigator', {
    ...navigator,
    geolocation: {
      getCurrentPosition: (found: PositionCallback) =>
        found({ coords: { latitude: lat, longitude: PIN.lng } } as GeolocationPosition),
    },
  });
}

async function mounted(today: { clock_in_at: string | null; clock_out_at: string | null } | null) {
  mocks.readTodayAttendance.mockResolvedValue({
    data: today && { id: 'a1', ...today },
    error: null,
  });
  const hook = renderHook(() => useAutoClock());
  await waitFor(() => expect(hook.result.current.loaded).toBe(true));
  return hook;
}

async function toggle(hook: Awaited<ReturnType<typeof mounted>>) {
  await act(async () => {
    hook.result.current.toggle();
  });
  await waitFor(() => expect(hook.result.current.busy).toBe(false));
}

const toasts = () =>
  mocks.showToast.mock.calls.map(([message, type]) => [message, type ?? 'success']);

beforeEach(() => {
  mocks.role = 'receptionist';
  mocks.session = {
    loading: false,
    userId: 'user-1',
    facts: { staff: { id: 'staff-1' } },
    error: null,
  };
  mocks.readClinicLocation.mockResolvedValue({ pin: PIN, radius: 150 });
  mocks.writeClockIn.mockResolvedValue({ error: null });
  mocks.writeClockOut.mockResolvedValue({ data: 1, error: null });
  standAt(metresNorth(20));
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.clearAllMocks();
});

describe('useAutoClock', () => {
  it('reads today as clocked in, and a clock-out of today as done for the day', async () => {
    const open = await mounted({ clock_in_at: '2025-01-01T04:00:00Z', clock_out_at: null });
    expect(open.result.current).toMatchObject({
      staffId: 'staff-1',
      status: 'on',
      clockedOutToday: false,
    });
    open.unmount();
    const closed = await mounted({ clock_in_at: 'x', clock_out_at: 'y' });
    expect(closed.result.current).toMatchObject({ status: 'off', clockedOutToday: true });
  });

  it('files a clock-in under the local calendar day, with the position and distance', async () => {
    const hook = await mounted(null);
    await toggle(hook);
    const [staffId, day, check] = mocks.writeClockIn.mock.calls[0];
    expect([staffId, day]).toEqual(['staff-1', attendanceDayKey()]);
    expect(check.distance).toBeCloseTo(20, 6);
    expect(hook.result.current.status).toBe('on');
    expect(toasts()).toEqual([['Clocked in.', 'success']]);
  });

  it.each([
    ['a receptionist 151 m away is refused', 'receptionist', 151, 'on', 0],
    ['an owner 151 m away clocks out', 'admin', 151, 'off', 1],
    ['a receptionist at exactly the radius clocks out', 'receptionist', 150, 'off', 1],
  ])('%s', async (_name, role, metres, status, writes) => {
    // The refusal's red pause passes when the test moves the clock, not in real time.
    vi.useFakeTimers({ shouldAdvanceTime: true });
    mocks.role = role;
    standAt(metresNorth(metres));
    const hook = await mounted({ clock_in_at: 'x', clock_out_at: null });
    await toggle(hook);
    expect(mocks.writeClockOut).toHaveBeenCalledTimes(writes);
    if (writes === 0) {
      expect(toasts()).toEqual([
        [
          'Too far from the clinic (151m away) — clock out only works from the clinic location.',
          'error',
        ],
      ]);
      await act(() => vi.advanceTimersByTimeAsync(OUT_OF_RANGE_MS));
      await waitFor(() => expect(hook.result.current.status).toBe(status), { timeout: 4000 });
    } else {
      expect(hook.result.current).toMatchObject({ status, clockedOutToday: true });
    }
  });

  it('never says "Clocked out." when no row of today was changed', async () => {
    mocks.writeClockOut.mockResolvedValue({ data: 0, error: null });
    const hook = await mounted({ clock_in_at: 'x', clock_out_at: null });
    await toggle(hook);
    expect(toasts()).toEqual([['Could not clock out: there is no clock-in for today.', 'error']]);
    expect(hook.result.current.clockedOutToday).toBe(false);
  });

  it('keeps the member clocked in when the clock-out write fails', async () => {
    mocks.writeClockOut.mockResolvedValue({ data: null, error: { message: 'offline' } });
    const hook = await mounted({ clock_in_at: 'x', clock_out_at: null });
    await toggle(hook);
    expect(hook.result.current.status).toBe('on');
    expect(toasts()).toEqual([['Could not clock out: offline', 'error']]);
  });

  it("with today's attendance unread, says so, clocks nothing and clocks in once read", async () => {
    mocks.readTodayAttendance.mockResolvedValue({ data: null, error: null });
    mocks.readTodayAttendance.mockResolvedValueOnce({
      data: null,
      error: { message: 'Server error' },
    });
    const hook = renderHook(() => useAutoClock());
    await waitFor(() => expect(hook.result.current.failed).toBe('Server error'));
    expect(hook.result.current).toMatchObject({ loaded: false, staffId: null });
    // A member already clocked in today is never clocked in again over an unread row.
    act(() => hook.result.current.toggle());
    expect(mocks.writeClockIn).not.toHaveBeenCalled();
    act(() => hook.result.current.retry());
    await waitFor(() => expect(hook.result.current.loaded).toBe(true));
    expect(hook.result.current).toMatchObject({ failed: null, staffId: 'staff-1' });
    await toggle(hook);
    expect(mocks.writeClockIn).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['still being read', { loading: true, facts: null, error: null }],
    // The page says a failed session once; the clock adds no notice of its own.
    ['failed', { loading: false, facts: null, error: { message: 'Server error' } }],
  ])(
    'with the session %s, reads and clocks nothing, then reads today for its staff row',
    async (_n, unread) => {
      mocks.readTodayAttendance.mockResolvedValue({ data: null, error: null });
      const held = mocks.session;
      mocks.session = { ...held, ...unread };
      const hook = renderHook(() => useAutoClock());
      await act(async () => {});
      expect(hook.result.current).toMatchObject({ loaded: false, failed: null, staffId: null });
      act(() => hook.result.current.toggle());
      expect(mocks.readTodayAttendance).not.toHaveBeenCalled();
      expect(mocks.writeClockIn).not.toHaveBeenCalled();
      mocks.session = held;
      hook.rerender();
      await waitFor(() => expect(hook.result.current.loaded).toBe(true));
      // The staff row is the session's: the clock reads only today's attendance.
      expect(mocks.readTodayAttendance.mock.calls).toEqual([['staff-1', attendanceDayKey()]]);
      await toggle(hook);
      expect(mocks.writeClockIn).toHaveBeenCalledTimes(1);
    },
  );

  it('without a staff row has no clock to read or switch', async () => {
    mocks.session = { ...mocks.session, facts: { staff: null } };
    const hook = renderHook(() => useAutoClock());
    await waitFor(() => expect(hook.result.current.loaded).toBe(true));
    expect(hook.result.current.staffId).toBeNull();
    act(() => hook.result.current.toggle());
    expect(mocks.readTodayAttendance).not.toHaveBeenCalled();
    expect(mocks.writeClockIn).not.toHaveBeenCalled();
  });

  it('reports a browser without location and writes nothing', async () => {
    vi.stubGlobal('navigator', { ...navigator, geolocation: undefined });
    const hook = await mounted(null);
    await toggle(hook);
    expect(mocks.writeClockIn).not.toHaveBeenCalled();
    expect(hook.result.current.status).toBe('off');
    expect(toasts()).toEqual([['Location is not available in this browser.', 'error']]);
  });
});

describe('attendanceDayKey', () => {
  const zone = process.env.TZ;
  afterEach(() => {
    process.env.TZ = zone;
  });

  it.each([
    // 03:00 on 1 Jan in India is still 31 Dec in UTC.
    ['2024-12-31T21:30:00Z', '2025-01-01'],
    ['2024-12-31T18:29:59Z', '2024-12-31'],
    ['2024-12-31T18:30:00Z', '2025-01-01'],
    ['2025-03-01T12:00:00Z', '2025-03-01'],
  ])('files %s under the Indian day %s', (instant, day) => {
    process.env.TZ = 'Asia/Kolkata';
    expect(attendanceDayKey(new Date(instant))).toBe(day);
  });
});
