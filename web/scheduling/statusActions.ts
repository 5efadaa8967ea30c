import type { BackendError } from '../foundation/backend/types';
import { sendNotification } from '../foundation/notifications/sendNotification';
import { updateAppointment } from './appointmentsData';
import { confirmedMessage, type ClinicInfo } from './bookingModel';
import type { Appointment } from './calendarModel';

export interface StatusActions {
  /** Each answers true once written; a failure has shown its toast and answers false. */
  confirm(appointment: Appointment): Promise<boolean>;
  noShow(appointment: Appointment): Promise<boolean>;
  reopen(appointment: Appointment): Promise<boolean>;
  cancel(appointment: Appointment, reason: string): Promise<boolean>;
  assignDoctor(appointment: Appointment, doctorId: string | null): Promise<boolean>;
}

export interface StatusActionDeps {
  clinicId: string | null;
  clinic: ClinicInfo;
  /** The page's current copy of an appointment, by id. */
  findLoaded(id: string): Appointment | undefined;
  reload(): Promise<void>;
  showError(message: string): void;
}

/** The popover's writes; every one is followed by the page's load. */
export function createStatusActions(deps: StatusActionDeps): StatusActions {
  const write = async (
    appointment: Appointment,
    fields: Partial<Appointment>,
    failure: string,
  ): Promise<BackendError | null> => {
    const { error } = await updateAppointment(appointment.id, fields);
    if (error) deps.showError(`${failure}: ${error.message}`);
    return error;
  };

  return {
    async confirm(appointment) {
      const error = await write(
        appointment,
        { status: 'confirmed' },
        'Could not confirm the appointment',
      );
      // The patient hears of it only once the confirmation is stored.
      const loaded = deps.findLoaded(appointment.id) ?? appointment;
      const phone = loaded.patients?.phone;
      if (!error && phone && deps.clinicId) {
        void sendNotification(
          deps.clinicId,
          'appointment_confirmed',
          phone,
          confirmedMessage(loaded, deps.clinic),
        );
      }
      await deps.reload();
      return !error;
    },
    async noShow(appointment) {
      const error = await write(appointment, { status: 'no_show' }, 'Could not mark a no-show');
      await deps.reload();
      return !error;
    },
    async reopen(appointment) {
      const error = await write(
        appointment,
        { status: 'pending' },
        'Could not reopen the appointment',
      );
      await deps.reload();
      return !error;
    },
    async cancel(appointment, reason) {
      const error = await write(
        appointment,
        { status: 'cancelled', cancellation_reason: reason.trim() || null },
        'Could not cancel the appointment',
      );
      await deps.reload();
      return !error;
    },
    async assignDoctor(appointment, doctorId) {
      const error = await write(
        appointment,
        { doctor_id: doctorId },
        'Could not assign the doctor',
      );
      await deps.reload();
      return !error;
    },
  };
}
