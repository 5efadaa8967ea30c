import { CalendarDays, ChevronLeft, ChevronRight } from 'lucide-react';
import { useCallback, useRef, useState } from 'react';
import { usePressOutside } from '../foundation/layout/usePressOutside';
import { monthGrid } from './monthGrid';
import { formatMonthTitle, formatPickedDate } from './patientFormat';
import { localDateKey } from './patientRecords';

const WEEKDAYS = ['S', 'M', 'T', 'W', 'T', 'F', 'S'];

export interface TodayCalendarProps {
  picked: string;
  onPick(dateKey: string): void;
  /** The narrow layout opens the calendar from its own icon button. */
  trigger?: 'button' | 'icon';
}

function monthOf(dateKey: string): { year: number; month: number } {
  const [y, m] = dateKey.split('-').map(Number);
  return { year: y, month: m - 1 };
}

/** The Today's tab day picker: a button showing the day, opening a month calendar. */
export function TodayCalendar({ picked, onPick, trigger = 'button' }: TodayCalendarProps) {
  const [open, setOpen] = useState(false);
  const [shown, setShown] = useState(() => monthOf(picked));
  const boxRef = useRef<HTMLDivElement | null>(null);
  const close = useCallback(() => setOpen(false), []);
  usePressOutside(boxRef, open, close);
  const today = localDateKey(new Date());

  const toggle = () => {
    if (!open) setShown(monthOf(picked));
    setOpen(!open);
  };
  const step = (by: number) =>
    setShown(({ year, month }) => {
      const next = new Date(year, month + by, 1);
      return { year: next.getFullYear(), month: next.getMonth() };
    });
  const pick = (key: string) => {
    onPick(key);
    setOpen(false);
  };

  return (
    <div ref={boxRef} className="relative">
      {trigger === 'icon' ? (
        <button
          type="button"
          title="Filter"
          aria-label="Filter"
          onClick={toggle}
          className="rounded-xl border border-gray-200 bg-white p-2.5 text-ink-muted dark:border-slate-700 dark:bg-slate-900"
        >
          <CalendarDays aria-hidden="true" className="h-4 w-4" />
        </button>
      ) : (
        <button
          type="button"
          onClick={toggle}
          aria-expanded={open}
          className="flex items-center gap-2 rounded-xl border border-gray-200 bg-white px-3 py-2 text-sm font-medium text-ink dark:border-slate-700 dark:bg-slate-900 dark:text-slate-200"
        >
          <CalendarDays aria-hidden="true" className="h-4 w-4 text-ink-muted" />
          {formatPickedDate(picked)}
        </button>
      )}
      {open && (
        <div
          role="dialog"
          aria-label="Pick a day"
          className="absolute top-full right-0 z-30 mt-2 w-72 rounded-2xl border border-gray-200 bg-white p-4 shadow-xl dark:border-slate-700 dark:bg-slate-900"
        >
          <div className="mb-3 flex items-center justify-between">
            <button
              type="button"
              aria-label="Previous month"
              onClick={() => step(-1)}
              className="rounded-lg p-1 hover:bg-gray-100 dark:hover:bg-slate-800"
            >
              <ChevronLeft aria-hidden="true" className="h-4 w-4" />
            </button>
            <span className="text-sm font-semibold text-ink dark:text-white">
              {formatMonthTitle(shown.year, shown.month)}
            </span>
            <button
              type="button"
              aria-label="Next month"
              onClick={() => step(1)}
              className="rounded-lg p-1 hover:bg-gray-100 dark:hover:bg-slate-800"
            >
              <ChevronRight aria-hidden="true" className="h-4 w-4" />
            </button>
          </div>
          <div className="grid grid-cols-7 gap-1 text-center text-xs">
            {WEEKDAYS.map((letter, i) => (
              <span key={i} className="py-1 font-medium text-ink-muted">
                {letter}
              </span>
            ))}
            {monthGrid(shown.year, shown.month).map((cell) => {
              const isPicked = cell.key === picked;
              const isToday = cell.key === today && !isPicked;
              return (
                <button
                  key={cell.key}
                  type="button"
                  aria-label={formatPickedDate(cell.key)}
                  aria-pressed={isPicked}
                  onClick={() => pick(cell.key)}
                  className={`rounded-lg py-1.5 ${
                    isPicked
                      ? 'bg-brand-600 font-semibold text-white'
                      : cell.inMonth
                        ? 'text-ink hover:bg-gray-100 dark:text-slate-200 dark:hover:bg-slate-800'
                        : 'text-ink-muted hover:bg-gray-50 dark:text-slate-400 dark:hover:bg-slate-800'
                  } ${isToday ? 'ring-2 ring-brand-400' : ''}`}
                >
                  {cell.day}
                </button>
              );
            })}
          </div>
          <button
            type="button"
            onClick={() => pick(today)}
            className="mt-3 w-full rounded-lg border border-gray-200 py-1.5 text-sm font-medium text-brand-700 hover:bg-brand-50 dark:border-slate-700 dark:text-brand-200"
          >
            Today
          </button>
        </div>
      )}
    </div>
  );
}
