import { withDoctorTitle } from '../foundation/ui/doctorTitle';
import { capitalise, type AppointmentRow } from './patientRecords';
import { formatAppointmentDateTime } from './profileFormat';
import { BUTTON, Card, MUTED } from './profileUi';

export interface NextAppointmentCardProps {
  booking: AppointmentRow | null;
  onBook(): void;
  /** The Overview's card links to the calendar; the Visits tab's has no link. */
  onViewCalendar?: () => void;
}

export function NextAppointmentCard({ booking, onBook, onViewCalendar }: NextAppointmentCardProps) {
  const doctor = (booking?.doctors as { name?: string } | null | undefined)?.name;
  return (
    <Card
      title="Next Appointment"
      link={onViewCalendar && { label: 'View Calendar →', onClick: onViewCalendar }}
    >
      {booking ? (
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
