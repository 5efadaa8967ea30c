import { ChevronLeft, ChevronRight } from 'lucide-react';
import { monthGridDays, monthHeading } from './calendarModel';
import { toLocalDateKey } from './slotEngine';

const INITIALS = ['S', 'M', 'T', 'W', 'T', 'F', 'S'];
// One formatter for every day: a toLocaleDateString call builds its own each time, which
// for 42 days took some 25 ms of every redraw.
const DAY_LABEL = new Intl.DateTimeFormat('en-IN', {
  weekday: 'long',
  day: 'numeric',
  month: 'long',
  year: 'numeric',
});

export interface DayMark {
  dot?: boolean;
  disabled?: boolean;
  /** A day with no free start left, drawn hatched. */
  full?: boolean;
}

export interface MiniMonthProps {
  month: Date;
  selected: Date | null;
  today: Date;
  onPick(day: Date): void;
  onStep(direction: 1 | -1): void;
  mark?(day: Date): DayMark;
  /** A click on the heading, when it does something (folding the calendar). */
  onHeadingClick?(): void;
  expanded?: boolean;
}

/** A month of 42 days from the Sunday on or before its first, with month stepping. */
export function MiniMonth({
  month,
  selected,
  today,
  onPick,
  onStep,
  mark,
  onHeadingClick,
  expanded = true,
}: MiniMonthProps) {
  const todayKey = toLocalDateKey(today);
  const selectedKey = selected ? toLocalDateKey(selected) : null;
  const heading = monthHeading(month);
  return (
    <div className="select-none">
      <div className="mb-2 flex items-center justify-between gap-2">
        <button
          type="button"
          aria-label="Previous month"
          onClick={() => onStep(-1)}
          className="rounded-lg p-1 text-gray-500 hover:bg-gray-100"
        >
          <ChevronLeft aria-hidden="true" className="h-4 w-4" />
        </button>
        {onHeadingClick ? (
          <button
            type="button"
            aria-expanded={expanded}
            onClick={onHeadingClick}
            className="text-sm font-semibold text-ink hover:underline"
          >
            {heading}
          </button>
        ) : (
          <span className="text-sm font-semibold text-ink">{heading}</span>
        )}
        <button
          type="button"
          aria-label="Next month"
          onClick={() => onStep(1)}
          className="rounded-lg p-1 text-gray-500 hover:bg-gray-100"
        >
          <ChevronRight aria-hidden="true" className="h-4 w-4" />
        </button>
      </div>
      {expanded && (
        <div className="grid grid-cols-7 gap-0.5 text-center text-xs">
          {INITIALS.map((initial, i) => (
            <span key={i} aria-hidden="true" className="py-1 font-medium text-ink-muted">
              {initial}
            </span>
          ))}
          {monthGridDays(month).map((day) => {
            const key = toLocalDateKey(day);
            const dayMark = mark?.(day) ?? {};
            const isSelected = key === selectedKey;
            const outside = day.getMonth() !== month.getMonth();
            return (
              <button
                key={key}
                type="button"
                disabled={dayMark.disabled}
                aria-label={DAY_LABEL.format(day)}
                aria-pressed={isSelected}
                onClick={() => onPick(day)}
                className={`relative flex h-8 flex-col items-center justify-center rounded-lg ${
                  isSelected ? 'bg-brand-900 text-white' : 'hover:bg-gray-100'
                } ${key === todayKey && !isSelected ? 'ring-2 ring-brand-500' : ''} ${
                  outside && !isSelected ? 'text-gray-500' : ''
                } ${dayMark.disabled ? 'cursor-not-allowed opacity-40' : ''} ${
                  dayMark.full
                    ? 'bg-[repeating-linear-gradient(45deg,#f3f4f6,#f3f4f6_4px,#e5e7eb_4px,#e5e7eb_8px)]'
                    : ''
                }`}
              >
                {day.getDate()}
                {dayMark.dot && (
                  <span
                    aria-hidden="true"
                    data-testid="day-dot"
                    className={`absolute bottom-0.5 h-1 w-1 rounded-full ${isSelected ? 'bg-white' : 'bg-brand-600'}`}
                  />
                )}
              </button>
            );
          })}
        </div>
      )}
    </div>
  );
}
