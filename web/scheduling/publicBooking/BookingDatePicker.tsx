import { ChevronLeft, ChevronRight } from 'lucide-react';
import { useState } from 'react';
import { toLocalDateKey } from '../slotEngine';
import type { BookingCampaign } from './bookingAnswers';
import {
  formatPickerDay,
  formatPickerMonth,
  isDayDisabled,
  monthGrid,
  WEEKDAY_INITIALS,
} from './bookingCalendar';

export interface BookingDatePickerProps {
  chosenKey: string;
  today: Date;
  couponTicked: boolean;
  campaign: BookingCampaign | null;
  onChoose(dateKey: string): void;
}

/** A month of days to choose from, starting at the current month. */
export function BookingDatePicker({
  chosenKey,
  today,
  couponTicked,
  campaign,
  onChoose,
}: BookingDatePickerProps) {
  const [month, setMonth] = useState(() => ({
    year: today.getFullYear(),
    month: today.getMonth(),
  }));
  const step = (by: number) =>
    setMonth(({ year, month: current }) => {
      const next = new Date(year, current + by, 1);
      return { year: next.getFullYear(), month: next.getMonth() };
    });

  return (
    <div className="mt-2 rounded-xl border border-gray-200 bg-white p-3 shadow-sm">
      <div className="mb-2 flex items-center justify-between">
        <button
          type="button"
          aria-label="Previous month"
          onClick={() => step(-1)}
          className="rounded-lg p-1.5 text-gray-600 hover:bg-gray-100"
        >
          <ChevronLeft aria-hidden="true" className="h-4 w-4" />
        </button>
        <span className="text-sm font-semibold text-gray-900">
          {formatPickerMonth(month.year, month.month)}
        </span>
        <button
          type="button"
          aria-label="Next month"
          onClick={() => step(1)}
          className="rounded-lg p-1.5 text-gray-600 hover:bg-gray-100"
        >
          <ChevronRight aria-hidden="true" className="h-4 w-4" />
        </button>
      </div>
      {/* Each day's button speaks its full date, so the initials are for the eye only. */}
      <div
        aria-hidden="true"
        className="grid grid-cols-7 gap-1 text-center text-xs font-medium text-gray-600"
      >
        {WEEKDAY_INITIALS.map((initial, index) => (
          <span key={index}>{initial}</span>
        ))}
      </div>
      <div
        role="group"
        aria-label={formatPickerMonth(month.year, month.month)}
        className="mt-1 grid grid-cols-7 gap-1"
      >
        {monthGrid(month.year, month.month).map((day) => {
          const key = toLocalDateKey(day);
          const chosen = key === chosenKey;
          const inMonth = day.getMonth() === month.month;
          return (
            <button
              key={key}
              type="button"
              aria-label={formatPickerDay(day)}
              aria-pressed={chosen}
              disabled={isDayDisabled(day, today, couponTicked, campaign)}
              onClick={() => onChoose(key)}
              className={`rounded-lg py-1.5 text-sm focus:ring-2 focus:ring-[#03174f] focus:outline-none disabled:cursor-not-allowed disabled:opacity-30 ${
                chosen
                  ? 'bg-[#03174f] font-semibold text-white'
                  : `${inMonth ? 'text-gray-900' : 'text-gray-500'} hover:bg-gray-100`
              }`}
            >
              {day.getDate()}
            </button>
          );
        })}
      </div>
    </div>
  );
}
