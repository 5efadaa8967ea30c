import { formatTime12h } from '../foundation/layout/links';
import { MoreVertical } from 'lucide-react';
import type { MouseEvent } from 'react';
import {
  addMonths,
  appointmentDuration,
  doctorLine,
  statusStyle,
  type Appointment,
} from './calendarModel';
import { MiniMonth } from './MiniMonth';
import { SectionLoader } from '../foundation/ui/Spinner';

export interface NarrowAgendaProps {
  date: Date;
  today: Date;
  loading: boolean;
  /** The day could not be read. */
  failed: boolean;
  appointments: Appointment[];
  hasAppointments(day: Date): boolean;
  onPickDay(day: Date): void;
  onOpen(appointment: Appointment, event: MouseEvent<HTMLElement>): void;
  onBook?(): void;
}

/** The calendar on narrow screens: a month picker and the chosen day as cards. */
export function NarrowAgenda(props: NarrowAgendaProps) {
  const { date, appointments } = props;
  return (
    <div className="flex flex-col gap-4">
      <div className="rounded-2xl border border-gray-200 bg-white p-4">
        <MiniMonth
          month={date}
          selected={date}
          today={props.today}
          onPick={props.onPickDay}
          onStep={(direction) => props.onPickDay(addMonths(date, direction))}
          mark={(day) => ({ dot: props.hasAppointments(day) })}
        />
      </div>
      {props.loading ? (
        <SectionLoader size="line" className="text-center text-sm text-ink-muted">
          Loading…
        </SectionLoader>
      ) : props.failed ? (
        <p role="alert" className="text-center text-sm text-red-700">
          Could not load the appointments of this day.
        </p>
      ) : appointments.length === 0 ? (
        <p className="text-center text-sm text-ink-muted">No appointments this day</p>
      ) : (
        <ul className="flex flex-col gap-3">
          {appointments.map((a) => {
            const status = statusStyle(a.status);
            return (
              <li
                key={a.id}
                onClick={(event) => props.onOpen(a, event)}
                className="flex cursor-pointer items-start gap-3 rounded-2xl border border-gray-200 bg-white p-4"
              >
                <div className="w-20 shrink-0">
                  <p className="text-sm font-semibold text-ink">{formatTime12h(a.time)}</p>
                  <p className="text-xs text-ink-muted">{appointmentDuration(a)} Min</p>
                </div>
                <div className="min-w-0 flex-1">
                  <span
                    className="inline-block rounded-full px-2 py-0.5 text-[11px] font-semibold"
                    style={{ background: status.background, color: status.text }}
                  >
                    {status.label}
                  </span>
                  <p className="mt-1 truncate font-semibold text-ink">{a.patients?.name ?? ''}</p>
                  <p className="truncate text-xs text-ink-muted">
                    {a.notes || doctorLine(a.doctors?.name)}
                  </p>
                  <p className="truncate text-xs text-ink-muted">{doctorLine(a.doctors?.name)}</p>
                </div>
                <button
                  type="button"
                  aria-label="Appointment options"
                  onClick={(event) => {
                    event.stopPropagation();
                    props.onOpen(a, event);
                  }}
                  className="rounded-lg p-1 text-gray-500 hover:bg-gray-100"
                >
                  <MoreVertical aria-hidden="true" className="h-4 w-4" />
                </button>
              </li>
            );
          })}
        </ul>
      )}
      {props.onBook && (
        <button
          type="button"
          onClick={props.onBook}
          className="rounded-xl bg-brand-900 px-4 py-3 text-sm font-semibold text-white"
        >
          Book Appointment
        </button>
      )}
    </div>
  );
}
