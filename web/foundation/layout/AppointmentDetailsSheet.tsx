import { CheckCircle2, Phone } from 'lucide-react';
import { useEffect, useState } from 'react';
import { CloseButton } from '../ui/CloseButton';
import { ReadFailed } from '../ui/ReadFailed';
import { formatTime12h } from './links';
import { readPatientHistory, type PatientHistory, type PendingBooking } from './pendingBookings';
import { withDoctorTitle } from '../ui/doctorTitle';

export interface AppointmentDetailsSheetProps {
  booking: PendingBooking;
  accepting: boolean;
  onAccept(): void;
  onClose(): void;
}

/** A pending booking with the patient's history, from which staff accept it. */
export function AppointmentDetailsSheet({
  booking,
  accepting,
  onAccept,
  onClose,
}: AppointmentDetailsSheetProps) {
  const [history, setHistory] = useState<{ id: string; summary: PatientHistory | null } | null>(
    null,
  );
  const [attempt, setAttempt] = useState(0);
  const patientId = booking.patient_id;

  useEffect(() => {
    if (!patientId) return;
    let active = true;
    void readPatientHistory(patientId, booking.id).then((summary) => {
      // A summary that arrives after the sheet moved on is dropped.
      if (active) setHistory({ id: booking.id, summary });
    });
    return () => {
      active = false;
    };
  }, [patientId, booking.id, attempt]);

  const read = patientId && history?.id === booking.id ? history : null;
  const summary = read?.summary ?? null;
  const unread = read !== null && read.summary === null;
  const patient = booking.patients;
  const phone = patient?.phone ?? null;

  return (
    <div className="fixed inset-0 z-50 flex justify-end">
      <div className="absolute inset-0 bg-black/40" onClick={onClose} />
      <aside
        role="dialog"
        aria-modal="true"
        aria-label="Appointment Details"
        className="relative flex h-full w-full max-w-md flex-col bg-white shadow-2xl dark:bg-slate-900"
      >
        <div className="flex items-center justify-between border-b border-gray-100 px-5 py-4 dark:border-slate-700">
          <h2 className="text-lg font-semibold text-ink dark:text-white">Appointment Details</h2>
          <CloseButton onClick={onClose} />
        </div>
        <div className="flex-1 space-y-4 overflow-y-auto px-5 py-4 text-sm text-ink dark:text-slate-100">
          <div>
            <div className="flex flex-wrap items-center gap-2">
              <p className="text-base font-semibold">{patient?.name ?? ''}</p>
              {summary && (
                <span className="rounded-full bg-brand-50 px-2 py-0.5 text-xs font-medium text-brand-800">
                  {summary.visitCount > 0 ? 'Returning Patient' : 'New Patient'}
                </span>
              )}
            </div>
            {phone && (
              <a href={`tel:${phone}`} className="text-brand-700 underline">
                {phone}
              </a>
            )}
          </div>
          <dl className="space-y-1">
            <div className="flex gap-2">
              <dt className="text-ink-muted">Doctor:</dt>
              <dd>
                {booking.doctors?.name ? withDoctorTitle(booking.doctors.name) : 'Unassigned'}
              </dd>
            </div>
            <div className="flex gap-2">
              <dt className="text-ink-muted">Date &amp; Time:</dt>
              <dd>
                {booking.date} at {(booking.time ?? '').slice(0, 5)}
              </dd>
            </div>
            <div className="flex gap-2">
              <dt className="text-ink-muted">Source:</dt>
              <dd>{(booking.source ?? '').toUpperCase()}</dd>
            </div>
            <div className="flex gap-2">
              <dt className="text-ink-muted">Status:</dt>
              <dd>⏳ {booking.status}</dd>
            </div>
          </dl>
          {unread && (
            <ReadFailed
              className="p-3"
              onRetry={() => {
                setHistory(null);
                setAttempt((count) => count + 1);
              }}
            >
              <p>Could not read this patient&apos;s history.</p>
            </ReadFailed>
          )}
          {summary && summary.visitCount > 0 && (
            <section className="rounded-xl border border-gray-200 p-3 dark:border-slate-700">
              <h3 className="mb-2 font-semibold">Patient History</h3>
              <dl className="space-y-1">
                <div className="flex gap-2">
                  <dt className="text-ink-muted">Last Visit:</dt>
                  <dd>
                    {summary.lastVisit ? new Date(summary.lastVisit).toLocaleDateString() : ''}
                  </dd>
                </div>
                <div className="flex gap-2">
                  <dt className="text-ink-muted">Visit Count:</dt>
                  <dd>{summary.visitCount}</dd>
                </div>
                {summary.ongoingCourse && (
                  <div className="flex gap-2">
                    <dt className="text-ink-muted">Ongoing Course:</dt>
                    <dd>{summary.ongoingCourse}</dd>
                  </div>
                )}
                {summary.nextVisit && (
                  <div className="flex gap-2">
                    <dt className="text-ink-muted">Next Visit Booked:</dt>
                    <dd>
                      {summary.nextVisit.date} at {formatTime12h(summary.nextVisit.time)}
                    </dd>
                  </div>
                )}
              </dl>
            </section>
          )}
          {phone && (
            <a
              href={`tel:${phone}`}
              className="flex items-center gap-2 font-medium text-brand-700 underline"
            >
              <Phone aria-hidden="true" className="h-4 w-4" /> Call Patient to Reconfirm Time
            </a>
          )}
        </div>
        <div className="border-t border-gray-100 px-5 py-4 dark:border-slate-700">
          <button
            type="button"
            onClick={onAccept}
            disabled={accepting}
            className="flex w-full items-center justify-center gap-2 rounded-lg bg-green-700 px-4 py-2.5 text-sm font-semibold text-white hover:bg-green-800 disabled:opacity-60"
          >
            <CheckCircle2 aria-hidden="true" className="h-4 w-4" /> Accept Appointment
          </button>
        </div>
      </aside>
    </div>
  );
}
