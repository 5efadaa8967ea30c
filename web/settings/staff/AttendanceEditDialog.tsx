import { useState } from 'react';
import { backendClient } from '../../foundation/backend/backendClient';
import { CloseButton } from '../../foundation/ui/CloseButton';
import { Spinner } from '../../foundation/ui/Spinner';
import {
  ATTENDANCE_STATUSES,
  localInstant,
  localTime,
  type AttendanceRow,
  type AttendanceStatus,
} from './attendanceDays';
import { ERROR_BOX, INPUT, LABEL, PRIMARY } from './staffStyles';

const HEAD_DATE = new Intl.DateTimeFormat('en-IN', {
  weekday: 'long',
  day: 'numeric',
  month: 'short',
});

/** The row a save writes, or the reason it cannot be saved. */
export function attendanceRowToSave(
  staffId: string,
  date: string,
  status: AttendanceStatus,
  clockIn: string,
  clockOut: string,
): { row: Omit<AttendanceRow, 'id'> | null; error: string | null } {
  const timed = status === 'present' || status === 'late';
  // An absent or holiday day keeps no times, so nothing hidden is written with it.
  const clock_in_at = timed ? localInstant(date, clockIn) : null;
  const clock_out_at = timed ? localInstant(date, clockOut) : null;
  if (clock_in_at && clock_out_at && Date.parse(clock_out_at) <= Date.parse(clock_in_at)) {
    return { row: null, error: 'Clock out must be after clock in.' };
  }
  return { row: { staff_id: staffId, date, status, clock_in_at, clock_out_at }, error: null };
}

export function AttendanceEditDialog({
  staffId,
  date,
  staffName,
  existing,
  onClose,
  onSaved,
}: {
  staffId: string;
  date: string;
  staffName: string;
  existing: AttendanceRow | null;
  onClose(): void;
  onSaved(): void;
}) {
  const known = ATTENDANCE_STATUSES.some(({ key }) => key === existing?.status);
  const [status, setStatus] = useState<AttendanceStatus>(
    known ? (existing!.status as AttendanceStatus) : 'present',
  );
  const [clockIn, setClockIn] = useState(localTime(existing?.clock_in_at ?? null));
  const [clockOut, setClockOut] = useState(localTime(existing?.clock_out_at ?? null));
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');

  const save = async () => {
    const built = attendanceRowToSave(staffId, date, status, clockIn, clockOut);
    if (!built.row) return setError(built.error ?? '');
    setError('');
    setSaving(true);
    const { error: failure } = await backendClient
      .from('attendance')
      .upsert(built.row, { onConflict: 'staff_id,date' });
    setSaving(false);
    if (failure) return setError(failure.message);
    onSaved();
  };

  const [year, month, day] = date.split('-').map(Number);
  const timed = status === 'present' || status === 'late';
  return (
    <div className="fixed inset-0 z-[60] flex items-center justify-center p-4">
      <div className="absolute inset-0 bg-black/50" />
      <section
        role="dialog"
        aria-modal="true"
        aria-label={`Attendance of ${staffName}`}
        className="relative w-full max-w-sm rounded-2xl bg-white p-5 shadow-xl dark:bg-slate-900"
      >
        <header className="flex items-start justify-between">
          <div>
            <h2 className="text-base font-semibold text-ink dark:text-white">
              {HEAD_DATE.format(new Date(year, month - 1, day))}
            </h2>
            <p className="text-sm text-ink-muted">{staffName}</p>
          </div>
          <CloseButton
            onClick={onClose}
            className="rounded-lg p-1 text-gray-400 hover:bg-gray-100"
          />
        </header>
        <div className="mt-4 grid grid-cols-2 gap-2">
          {ATTENDANCE_STATUSES.map(({ key, label, dot }) => (
            <button
              key={key}
              type="button"
              aria-pressed={status === key}
              onClick={() => setStatus(key)}
              className={`flex items-center gap-2 rounded-lg border px-3 py-2 text-sm font-medium ${
                status === key
                  ? 'border-brand-700 bg-brand-50 text-brand-900 dark:bg-slate-800 dark:text-white'
                  : 'border-gray-200 text-ink dark:border-slate-700 dark:text-slate-200'
              }`}
            >
              <span aria-hidden="true" className={`h-2.5 w-2.5 rounded-full ${dot}`} />
              {label}
            </button>
          ))}
        </div>
        {timed && (
          <div className="mt-4 grid grid-cols-2 gap-3">
            <label className="block">
              <span className={LABEL}>Clock in</span>
              <input
                type="time"
                className={INPUT}
                value={clockIn}
                onChange={(e) => setClockIn(e.target.value)}
              />
            </label>
            <label className="block">
              <span className={LABEL}>Clock out</span>
              <input
                type="time"
                className={INPUT}
                value={clockOut}
                onChange={(e) => setClockOut(e.target.value)}
              />
            </label>
          </div>
        )}
        {error && <div className={`${ERROR_BOX} mt-4`}>{error}</div>}
        <button
          type="button"
          className={`${PRIMARY} mt-5 w-full`}
          disabled={saving}
          onClick={() => void save()}
        >
          {saving && <Spinner />}
          Save
        </button>
      </section>
    </div>
  );
}
