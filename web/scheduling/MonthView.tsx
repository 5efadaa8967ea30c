import { formatTime12h } from '../foundation/layout/links';
import type { MouseEvent } from 'react';
import type { MonthDay } from './appointmentsData';
import { monthGridDays, type Appointment } from './calendarModel';
import { toLocalDateKey } from './slotEngine';

const HEADERS = ['SUN', 'MON', 'TUE', 'WED', 'THU', 'FRI', 'SAT'];
const CONFIRMED = { background: '#ecfdf5', borderColor: '#10b981', color: '#064e3b' };
const OTHER = { background: '#fffbeb', borderColor: '#fbbf24', color: '#78350f' };

export interface MonthViewProps {
  date: Date;
  today: Date;
  /** The day's count and first cards as the server counted them through the filter; null: none. */
  dayOf(day: Date): MonthDay | null;
  onDayClick(day: Date): void;
  onAppointmentClick(appointment: Appointment, event: MouseEvent<HTMLElement>): void;
}

export function MonthView({ date, today, dayOf, onDayClick, onAppointmentClick }: MonthViewProps) {
  const todayKey = toLocalDateKey(today);
  return (
    <div className="overflow-hidden rounded-2xl border border-gray-200 bg-white">
      <div className="grid grid-cols-7 border-b border-gray-100">
        {HEADERS.map((h) => (
          <div key={h} className="py-2 text-center text-xs font-semibold text-ink-muted">
            {h}
          </div>
        ))}
      </div>
      <div className="grid grid-cols-7">
        {monthGridDays(date).map((day) => {
          const key = toLocalDateKey(day);
          const shown = dayOf(day);
          const cards = shown?.cards.slice(0, 2) ?? [];
          const others = (shown?.count ?? 0) - 2;
          const outside = day.getMonth() !== date.getMonth();
          return (
            <div
              key={key}
              data-testid={`month-day-${key}`}
              onClick={() => onDayClick(day)}
              className={`min-h-24 cursor-pointer border-r border-b border-gray-100 p-1.5 hover:bg-gray-50 ${outside ? 'bg-gray-50/60 text-ink-muted' : ''}`}
            >
              <span
                className={`inline-flex h-6 w-6 items-center justify-center rounded-full text-xs font-semibold ${key === todayKey ? 'bg-brand-900 text-white' : ''}`}
              >
                {day.getDate()}
              </span>
              <div className="mt-1 flex flex-col gap-0.5">
                {cards.map((a) => (
                  <button
                    key={a.id}
                    type="button"
                    onClick={(event) => {
                      event.stopPropagation();
                      onAppointmentClick(a, event);
                    }}
                    className="truncate rounded border-l-2 px-1 text-left text-[11px]"
                    style={a.status === 'confirmed' ? CONFIRMED : OTHER}
                  >
                    {formatTime12h(a.time)} {a.patients?.name ?? ''}
                  </button>
                ))}
                {others > 0 && <span className="text-[11px] text-ink-muted">+{others} more</span>}
              </div>
            </div>
          );
        })}
      </div>
    </div>
  );
}
