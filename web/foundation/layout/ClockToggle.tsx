/** The clock-in state the layout shows; the clock-in hook provides it. */
export interface AutoClock {
  staffId: string | null;
  status: 'off' | 'on' | 'checking' | 'out-of-range';
  clockedOutToday: boolean;
  busy: boolean;
  loaded: boolean;
  toggle(): void;
}

/** One row with a switch: clocks in, or out while clocked in. */
export function ClockToggle({ autoClock }: { autoClock: AutoClock }) {
  const on = autoClock.status === 'on';
  const outOfRange = autoClock.status === 'out-of-range';
  const track = outOfRange ? 'bg-red-500' : on ? 'bg-green-500' : 'bg-gray-300';
  return (
    <button
      type="button"
      role="switch"
      aria-checked={on}
      disabled={autoClock.busy || autoClock.clockedOutToday}
      onClick={autoClock.toggle}
      className="flex w-full items-center justify-between rounded-lg px-3 py-2 text-sm font-medium text-ink hover:bg-gray-50 disabled:opacity-50 dark:text-white dark:hover:bg-slate-800"
    >
      {on ? 'Clock out' : 'Clock in'}
      <span className={`relative h-5 w-9 rounded-full transition-colors ${track}`}>
        <span
          className={`absolute top-0.5 h-4 w-4 rounded-full bg-white shadow transition-all ${on || outOfRange ? 'right-0.5' : 'left-0.5'}`}
        />
      </span>
    </button>
  );
}
