import { CalendarPlus, CheckCircle2, MessageCircle, Phone, Stethoscope } from 'lucide-react';
import { useRowWindow } from '../../foundation/ui/useRowWindow';
import type { Row } from './dashboardPeriods';
import { embeddedPatientPhone } from './dashboardFigures';
import { ReadFailed } from '../../foundation/ui/ReadFailed';
import {
  scheduleReason,
  schedulePatientName,
  scheduleStatusChip,
  scheduleTime,
} from './todaySchedule';

export interface TodayScheduleProps {
  rows: Row[];
  loading: boolean;
  /** Why today's appointments could not be read, or null. */
  error: string | null;
  onRetry(): void;
  small: boolean;
  canStartVisit: boolean;
  onViewProfile: ((patientId: string) => void) | null;
  onStartVisit: ((patientId: string) => void) | null;
  onViewAll: (() => void) | null;
  onBook: (() => void) | null;
  onRemind(row: Row): void;
  onCheckIn(row: Row): void;
}

/** A row's usual height with its actions; each drawn row's own is learnt. */
export const SCHEDULE_ROW_HEIGHT = 64;

const rowKey = (row: Row, index: number) => (typeof row.id === 'string' ? row.id : `row-${index}`);

const ACTION =
  'flex items-center gap-1 rounded-lg border border-gray-200 px-2.5 py-1.5 text-xs font-medium text-gray-700 hover:bg-gray-50';

export function TodaySchedule({
  rows,
  loading,
  error,
  onRetry,
  small,
  canStartVisit,
  onViewProfile,
  onStartVisit,
  onViewAll,
  onBook,
  onRemind,
  onCheckIn,
}: TodayScheduleProps) {
  // Only the rows of a busy day in view are drawn, so the page opens and changes period
  // without drawing every row and its actions.
  const list = useRowWindow(rows, rowKey, { rowHeight: SCHEDULE_ROW_HEIGHT });
  return (
    <section className="rounded-2xl border border-gray-200 bg-white p-5">
      <div className="mb-4 flex items-start justify-between gap-3">
        <div>
          <h2 className="text-base font-semibold text-gray-900">Today's Schedule</h2>
          {!error && (
            <p className="text-sm text-gray-500">
              {rows.length}
              {rows.length === 1 ? ' appointment' : ' appointments'} today
            </p>
          )}
        </div>
        {onViewAll && (
          <button
            type="button"
            onClick={onViewAll}
            className="text-sm font-medium text-brand-700 hover:underline"
          >
            View all
          </button>
        )}
      </div>
      {loading ? (
        <p className="py-6 text-center text-sm text-gray-500">
          {small ? 'Loading…' : 'Loading dashboard…'}
        </p>
      ) : error ? (
        <ReadFailed
          message={`Today's appointments could not be read: ${error}`}
          onRetry={onRetry}
        />
      ) : rows.length === 0 ? (
        <div className="py-6 text-center">
          <p className="text-sm font-medium text-gray-700">No appointments today</p>
          {!small && (
            <p className="text-sm text-gray-500">
              Today's bookings will show up here as they come in.
            </p>
          )}
        </div>
      ) : (
        <ul ref={list.listRef} className="divide-y divide-gray-100">
          {list.parts.map((part) => {
            if (part.kind === 'space')
              return <li key={part.key} aria-hidden="true" style={{ height: part.height }} />;
            const row = rows[part.index];
            const patientId = typeof row.patient_id === 'string' ? row.patient_id : null;
            const phone = embeddedPatientPhone(row);
            const openProfile = patientId && onViewProfile ? () => onViewProfile(patientId) : null;
            return (
              <li
                key={rowKey(row, part.index)}
                {...list.itemProps(part.index)}
                className="flex flex-wrap items-center gap-3 py-3"
              >
                <button
                  type="button"
                  disabled={!openProfile}
                  onClick={openProfile ?? undefined}
                  className="min-w-0 flex-1 text-left disabled:cursor-default"
                >
                  <span className="block truncate text-sm font-medium text-gray-900">
                    {schedulePatientName(row)}
                  </span>
                  <span className="block truncate text-xs text-gray-500">
                    {scheduleReason(row)} · {scheduleTime(row) ?? 'Time not set'}
                  </span>
                </button>
                {small ? (
                  <span className="rounded-full bg-brand-50 px-2.5 py-1 text-xs font-medium text-brand-700">
                    {scheduleStatusChip(row)}
                  </span>
                ) : (
                  <div className="flex flex-wrap items-center gap-2">
                    {canStartVisit && patientId && onStartVisit && (
                      <button
                        type="button"
                        onClick={() => onStartVisit(patientId)}
                        className={ACTION}
                      >
                        <Stethoscope aria-hidden="true" className="h-3.5 w-3.5" />
                        Start case paper
                      </button>
                    )}
                    {phone && (
                      <a href={`tel:${phone}`} className={ACTION}>
                        <Phone aria-hidden="true" className="h-3.5 w-3.5" />
                        Call
                      </a>
                    )}
                    <button type="button" onClick={() => onRemind(row)} className={ACTION}>
                      <MessageCircle aria-hidden="true" className="h-3.5 w-3.5" />
                      Send reminder
                    </button>
                    {row.checked_in_at ? (
                      <span
                        title="Checked in"
                        className="flex items-center gap-1 px-2.5 py-1.5 text-xs font-medium text-green-700"
                      >
                        <CheckCircle2 aria-hidden="true" className="h-3.5 w-3.5" />
                        Check in
                      </span>
                    ) : (
                      <button type="button" onClick={() => onCheckIn(row)} className={ACTION}>
                        <CheckCircle2 aria-hidden="true" className="h-3.5 w-3.5" />
                        Check in
                      </button>
                    )}
                  </div>
                )}
              </li>
            );
          })}
        </ul>
      )}
      {small && onBook && (
        <button
          type="button"
          onClick={onBook}
          className="mt-4 flex w-full items-center justify-center gap-2 rounded-lg bg-brand-900 px-4 py-2.5 text-sm font-semibold text-white"
        >
          <CalendarPlus aria-hidden="true" className="h-4 w-4" />
          Book Appointment
        </button>
      )}
    </section>
  );
}
