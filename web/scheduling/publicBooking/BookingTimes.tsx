import { SectionLoader } from '../../foundation/ui/Spinner';
import type { FreeStarts } from './useFreeStarts';

export interface BookingTimesProps {
  hasDate: boolean;
  free: FreeStarts;
  chosen: string;
  onChoose(time: string): void;
}

/** The chosen date's free starts as buttons, with the first one offered on its own. */
export function BookingTimes({ hasDate, free, chosen, onChoose }: BookingTimesProps) {
  if (!hasDate) return <p className="text-sm text-gray-500">Pick a date to see available times.</p>;
  if (!free.ready) {
    return <SectionLoader size="panel" label="Loading times" className="text-gray-400" />;
  }
  if (free.message) return <p className="text-sm text-gray-500">{free.message}</p>;
  return (
    <div className="flex flex-col gap-2">
      {!chosen && free.starts.length > 0 && (
        <button
          type="button"
          onClick={() => onChoose(free.starts[0])}
          className="flex items-center justify-between rounded-lg bg-[#18dfb9]/15 px-3 py-2 text-sm font-medium text-[#03174f]"
        >
          <span>Next Available</span>
          <span>{free.starts[0]}</span>
        </button>
      )}
      <div className="grid grid-cols-4 gap-2">
        {free.starts.map((time) => (
          <button
            key={time}
            type="button"
            aria-pressed={time === chosen}
            onClick={() => onChoose(time)}
            className={`rounded-lg border px-2 py-1.5 text-sm focus:ring-2 focus:ring-[#03174f] focus:outline-none ${
              time === chosen
                ? 'border-[#03174f] bg-[#03174f] font-semibold text-white'
                : 'border-gray-200 text-gray-800 hover:border-[#03174f]'
            }`}
          >
            {time}
          </button>
        ))}
      </div>
    </div>
  );
}
