import { formatTime12h } from '../foundation/layout/links';
import { memo, useEffect, useState, type MouseEvent } from 'react';
import {
  CELL_HEIGHT,
  HOUR_HEIGHT,
  clockMinutes,
  appointmentColor,
  blockDetail,
  blockGeometry,
  doctorLine,
  gridRange,
  hourLabel,
  type Appointment,
  type Doctor,
} from './calendarModel';
import { WEEKDAY_NAMES, getDayHours, toLocalDateKey, type OperatingHours } from './slotEngine';

export interface TimeGridProps {
  days: Date[];
  today: Date;
  hours: OperatingHours;
  doctors: Doctor[];
  appointmentsOf(day: Date): Appointment[];
  onCellClick(day: Date, time: string): void;
  onAppointmentClick(appointment: Appointment, event: MouseEvent<HTMLElement>): void;
}

const pad = (n: number) => String(n).padStart(2, '0');

/** Blocks drawn per step: a busy week of a thousand is drawn in several short tasks. */
export const BLOCKS_PER_STEP = 200;

/**
 * How many of the `total` blocks of the days named `key` to draw: a step's worth at first,
 * a step more after each drawing, until all are. Days once drawn whole are redrawn whole, so a
 * reload does not flicker; other days start again from one step.
 */
function useStagedBlocks(key: string, total: number): number {
  const [staged, setStaged] = useState({ key, count: BLOCKS_PER_STEP });
  const count = staged.key === key ? staged.count : BLOCKS_PER_STEP;
  if (staged.key !== key) setStaged({ key, count });
  useEffect(() => {
    if (count >= total) return;
    const next = setTimeout(() => setStaged({ key, count: count + BLOCKS_PER_STEP }), 0);
    return () => clearTimeout(next);
  }, [key, count, total]);
  return count;
}

/** The week and day views: hour rows, empty half-hour cells, break bands and blocks. */
export function TimeGrid({
  days,
  today,
  hours,
  doctors,
  appointmentsOf,
  onCellClick,
  onAppointmentClick,
}: TimeGridProps) {
  const { start, end } = gridRange(hours, days);
  const height = (end - start) * HOUR_HEIGHT;
  const todayKey = toLocalDateKey(today);
  const isDayView = days.length === 1;
  const hourList = Array.from({ length: end - start + 1 }, (_, i) => start + i);
  const lists = days.map((day) => appointmentsOf(day));
  const drawn = useStagedBlocks(
    days.map((day) => toLocalDateKey(day)).join(' '),
    lists.reduce((all, list) => all + list.length, 0),
  );
  // The days' blocks are drawn in order, the first days' first.
  const firstOf = lists.map((_, i) => lists.slice(0, i).reduce((all, l) => all + l.length, 0));
  const lines = {
    backgroundImage: `repeating-linear-gradient(to bottom, #e5e7eb 0 1px, transparent 1px ${HOUR_HEIGHT}px), repeating-linear-gradient(to bottom, #f3f4f6 0 1px, transparent 1px ${CELL_HEIGHT}px)`,
  };

  return (
    <div className="overflow-x-auto rounded-2xl border border-gray-200 bg-white">
      <div className="flex min-w-[640px]">
        <div className="w-16 shrink-0 border-r border-gray-100">
          <div className="flex h-16 items-center justify-center text-xs font-semibold text-ink-muted">
            TIME
          </div>
          <div className="relative" style={{ height }}>
            {hourList.map((hour) => (
              <span
                key={hour}
                className="absolute right-2 -translate-y-1/2 text-[11px] text-ink-muted"
                style={{ top: (hour - start) * HOUR_HEIGHT }}
              >
                {hourLabel(hour)}
              </span>
            ))}
          </div>
        </div>
        {days.map((day, dayIndex) => {
          const key = toLocalDateKey(day);
          const dayHours = getDayHours(hours, day);
          const entry = hours?.[WEEKDAY_NAMES[day.getDay()]];
          const closed = Boolean(entry?.closed);
          const list = lists[dayIndex];
          const shownBlocks = list
            .slice(0, Math.max(0, drawn - firstOf[dayIndex]))
            .filter((appointment) => clockMinutes(appointment.time) !== null);
          // Counted on the day, so listed on it: a time the grid cannot place is said as stored.
          const unplaced = list.filter((appointment) => clockMinutes(appointment.time) === null);
          const showBreak =
            !dayHours.closed &&
            dayHours.hasBreak &&
            dayHours.breakStart &&
            dayHours.breakEnd &&
            dayHours.breakStart < dayHours.breakEnd;
          return (
            <div key={key} className="min-w-0 flex-1 border-r border-gray-100 last:border-r-0">
              <div className="flex h-16 flex-col items-center justify-center border-b border-gray-100">
                <span className="text-[11px] font-semibold text-ink-muted">
                  {day.toLocaleDateString('en-IN', { weekday: 'short' }).toUpperCase()}
                </span>
                <span
                  className={`text-lg font-bold ${key === todayKey ? 'flex h-8 w-8 items-center justify-center rounded-full bg-brand-900 text-white' : 'text-ink'}`}
                >
                  {day.getDate()}
                </span>
                {closed ? (
                  <span className="text-[11px] text-red-600 dark:text-red-400">Closed</span>
                ) : (
                  list.length > 0 && (
                    <span className="text-[11px] text-ink-muted">{list.length} appts</span>
                  )
                )}
              </div>
              {unplaced.length > 0 && (
                <ul className="space-y-1 border-b border-gray-100 p-1">
                  {unplaced.map((appointment) => (
                    <li key={appointment.id}>
                      <button
                        type="button"
                        data-testid="unplaced-appointment"
                        onClick={(event) => onAppointmentClick(appointment, event)}
                        className="w-full truncate rounded-md border border-amber-300 bg-amber-50 px-2 py-0.5 text-left text-xs text-amber-900"
                      >
                        {appointment.time
                          ? `Time unreadable ("${appointment.time}")`
                          : 'No time set'}{' '}
                        <span className="font-semibold">{appointment.patients?.name ?? ''}</span>
                      </button>
                    </li>
                  ))}
                </ul>
              )}
              <div className="relative" style={{ height, ...lines }}>
                {Array.from({ length: end - start }, (_, i) => start + i).flatMap((hour) =>
                  [0, 30].map((minute) => {
                    const time = `${pad(hour)}:${pad(minute)}`;
                    return (
                      <button
                        key={time}
                        type="button"
                        aria-label={`New appointment at ${formatTime12h(time)}`}
                        onClick={() => onCellClick(day, time)}
                        className="group absolute inset-x-0 text-left hover:bg-brand-50"
                        style={{
                          top: (hour - start) * HOUR_HEIGHT + (minute ? CELL_HEIGHT : 0),
                          height: CELL_HEIGHT,
                        }}
                      >
                        <span className="hidden pl-2 text-[11px] text-brand-700 group-hover:inline">
                          {time}
                        </span>
                      </button>
                    );
                  }),
                )}
                {showBreak && (
                  <BreakBand
                    start={dayHours.breakStart!}
                    end={dayHours.breakEnd!}
                    gridStart={start}
                  />
                )}
                {shownBlocks.map((appointment) => (
                  <Block
                    key={appointment.id}
                    appointment={appointment}
                    doctors={doctors}
                    gridStart={start}
                    dayView={isDayView}
                    onClick={onAppointmentClick}
                  />
                ))}
              </div>
            </div>
          );
        })}
      </div>
    </div>
  );
}

function minutesOf(time: string): number {
  const [h, m] = time.split(':').map(Number);
  return h * 60 + (m || 0);
}

function BreakBand({ start, end, gridStart }: { start: string; end: string; gridStart: number }) {
  const top = ((minutesOf(start) - gridStart * 60) / 60) * HOUR_HEIGHT;
  const height = ((minutesOf(end) - minutesOf(start)) / 60) * HOUR_HEIGHT;
  if (!(height > 0)) return null;
  return (
    <div
      className="pointer-events-none absolute inset-x-0 flex items-center justify-center bg-gray-200/70 text-xs font-medium text-gray-600"
      style={{ top, height }}
    >
      Break
    </div>
  );
}

// Blocks already drawn are not drawn again while the next step is added.
const Block = memo(function Block({
  appointment,
  doctors,
  gridStart,
  dayView,
  onClick,
}: {
  appointment: Appointment;
  doctors: Doctor[];
  gridStart: number;
  dayView: boolean;
  onClick(appointment: Appointment, event: MouseEvent<HTMLElement>): void;
}) {
  const { top, height } = blockGeometry(appointment, gridStart);
  const color = appointmentColor(appointment, doctors);
  const detail = blockDetail(height);
  const time = (appointment.time ?? '').slice(0, 5);
  const patient = appointment.patients?.name ?? '';
  const doctor = doctorLine(appointment.doctors?.name);
  return (
    <button
      type="button"
      data-testid="appointment-block"
      onClick={(event) => onClick(appointment, event)}
      className="absolute inset-x-1 overflow-hidden rounded-md border-l-4 px-2 py-0.5 text-left text-xs leading-tight shadow-sm"
      style={{
        top,
        height,
        background: color.background,
        borderColor: color.border,
        color: color.text,
      }}
    >
      {detail === 'full' && dayView ? (
        <>
          <span className="block truncate font-semibold">{patient}</span>
          <span className="block truncate">{doctor}</span>
          <span
            className="mt-0.5 inline-block rounded px-1.5 text-[10px] font-semibold"
            style={{ background: color.badgeBackground, color: color.badgeText }}
          >
            {appointment.status.toUpperCase()}
          </span>
        </>
      ) : detail === 'full' ? (
        <>
          <span className="block">{time}</span>
          <span className="block truncate font-semibold">{patient}</span>
          <span className="block truncate">{doctor}</span>
        </>
      ) : (
        <>
          <span className="block truncate">
            {time} <span className="font-semibold">{patient}</span>
          </span>
          {detail === 'twoLines' && <span className="block truncate">{doctor}</span>}
        </>
      )}
    </button>
  );
});
