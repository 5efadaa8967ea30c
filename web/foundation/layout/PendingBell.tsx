import { Bell } from 'lucide-react';
import { useCallback, useRef, useState } from 'react';
import type { Read } from '../backend/useRead';
import { ReadView } from '../ui/ReadView';
import type { PendingBooking } from './pendingBookings';
import { usePressOutside } from './usePressOutside';

export interface PendingBellProps {
  pending: Read<PendingBooking[]>;
  onOpenBooking(booking: PendingBooking): void;
}

/** The bell with the count of pending bookings and their list. */
export function PendingBell({ pending, onOpenBooking }: PendingBellProps) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const close = useCallback(() => setOpen(false), []);
  usePressOutside(box, open, close);
  const count = pending.status === 'data' ? pending.data.length : 0;
  const label =
    pending.status === 'failed'
      ? 'Notifications, could not be read'
      : count > 0
        ? `Notifications, ${count} pending`
        : 'Notifications';

  return (
    <div ref={box} className="relative">
      <button
        type="button"
        aria-label={label}
        aria-expanded={open}
        onClick={() => setOpen((value) => !value)}
        className="relative rounded-full p-2 text-ink-muted hover:bg-gray-100 dark:hover:bg-slate-800"
      >
        <Bell aria-hidden="true" className="h-5 w-5" />
        {(count > 0 || pending.status === 'failed') && (
          <span
            data-testid="pending-count"
            className="absolute -top-0.5 -right-0.5 flex h-5 min-w-5 items-center justify-center rounded-full bg-red-600 px-1 text-[10px] font-bold text-white"
          >
            {pending.status === 'failed' ? '!' : count}
          </span>
        )}
      </button>
      {open && (
        <div
          role="dialog"
          aria-label="Notifications"
          className="absolute right-0 z-40 mt-2 w-80 rounded-xl border border-gray-200 bg-white shadow-xl dark:border-slate-700 dark:bg-slate-900"
        >
          <div className="flex items-center justify-between border-b border-gray-100 px-4 py-3 dark:border-slate-700">
            <p className="font-semibold text-ink dark:text-white">Notifications</p>
            {pending.status === 'data' && (
              <p className="text-xs font-medium text-ink-muted">{count} Pending</p>
            )}
          </div>
          <ReadView read={pending} what="the pending bookings" className="m-3 p-3">
            {(bookings) =>
              bookings.length === 0 ? (
                <p className="px-4 py-6 text-center text-sm text-ink-muted">
                  No new appointment requests.
                </p>
              ) : (
                <ul className="max-h-96 overflow-y-auto">
                  {bookings.map((booking) => (
                    <li key={booking.id}>
                      <button
                        type="button"
                        onClick={() => {
                          setOpen(false);
                          onOpenBooking(booking);
                        }}
                        className="w-full px-4 py-3 text-left hover:bg-gray-50 dark:hover:bg-slate-800"
                      >
                        <p className="text-sm font-medium text-ink dark:text-white">
                          New Booking: {booking.patients?.name ?? ''}
                        </p>
                        <p className="text-xs text-ink-muted">
                          📅 {booking.date} at {(booking.time ?? '').slice(0, 5)}
                        </p>
                        <span className="mt-1 inline-block rounded-full bg-amber-100 px-2 py-0.5 text-[11px] font-medium text-amber-800">
                          Pending Confirmation
                        </span>
                      </button>
                    </li>
                  ))}
                </ul>
              )
            }
          </ReadView>
        </div>
      )}
    </div>
  );
}
