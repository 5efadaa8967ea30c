import { withDoctorTitle } from '../foundation/ui/doctorTitle';
import { ReadFailed } from '../foundation/ui/ReadFailed';
import { capitalise, type AppointmentRow } from './patientRecords';
import { formatAppointmentDateTime } from './profileFormat';
import { BUTTON, Card, Loading, MUTED } from './profileUi';
import type { ProfileAppointments } from './useProfileAppointments';

export interface NextAppointmentCardProps {
  appointments: ProfileAppointments;
  /** The next booking among the appointments once they are read. */
  booking: AppointmentRow | null;
  onBook(): void;
  /** The Overview's card links to the calendar; the Visits tab's has no link. */
  onViewCalendar?: () => void;
}

export function NextAppointmentCard({
  appointments,
  booking,
  onBook,
  onViewCalendar,
}: NextAppointmentCardProps) {
  const doctor = (booking?.doctors as { name?: string } | null | undefined)?.name;
  return (
    <Card
      title="Next Appointment"
      link={onViewCalendar && { label: 'View Calendar →', onClick: onViewCalendar }}
    >
      {appointments.kind === 'loading' ? (
        <Loading />
      ) : appointments.kind === 'failed' ? (
        <ReadFailed onRetry={appointments.retry} className="p-3">
          <p>Could not read this patient&apos;s appointments.</p>
        </ReadFailed>
      ) : booking ? (
        <>
          <p className="font-semibold text-ink dark:text-white">
            {formatAppointmentDateTime(booking.date, booking.time)}
          </p>
          <p className={MUTED}>
            {doctor ? withDoctorTitle(doctor) : 'Unassigned'} · {capitalise(booking.status ?? '')}
          </p>
        </>
      ) : (
        <>
          <p className={MUTED}>Nothing booked for this patient.</p>
          <button type="button" className={`${BUTTON} mt-3`} onClick={onBook}>
            Book appointment
          </button>
        </>
      )}
    </Card>
  );
}
