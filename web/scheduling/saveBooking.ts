import { sendNotification } from '../foundation/notifications/sendNotification';
import {
  findPatientByPhone,
  insertAppointment,
  insertPatient,
  updateAppointment,
  updatePatient,
} from './appointmentsData';
import {
  ageOrNull,
  bookedMessage,
  checkBooking,
  doctorAlertMessage,
  type BookingFormState,
  type ClinicInfo,
} from './bookingModel';
import type { Doctor } from './calendarModel';

export interface SaveContext {
  clinicId: string | null;
  rootClinicId: string | null;
  doctors: readonly Doctor[];
  clinic: ClinicInfo;
}

/** The patient to book for, found or made on the way; a message when that fails. */
async function resolvePatient(
  form: BookingFormState,
  rootClinicId: string,
): Promise<{ id: string | null; error: string | null }> {
  const { values } = form;
  const personal = { name: values.name, age: ageOrNull(values.age), gender: values.gender || null };
  if (form.editing) return { id: form.editing.patient_id, error: null };
  if (form.patientId) {
    const updated = await updatePatient(form.patientId, personal);
    if (updated.error) console.error('Could not update the patient:', updated.error.message);
    return { id: form.patientId, error: null };
  }
  const found = await findPatientByPhone(rootClinicId, values.phone);
  if (found.error) return { id: null, error: `Could not look up patient: ${found.error.message}` };
  if (found.data) {
    if (found.data.name !== values.name) {
      const updated = await updatePatient(found.data.id, personal);
      if (updated.error) console.error('Could not update the patient:', updated.error.message);
    }
    return { id: found.data.id, error: null };
  }
  const made = await insertPatient({ ...personal, phone: values.phone, clinic_id: rootClinicId });
  if (made.error || !made.id) {
    return { id: null, error: made.error?.message || 'Failed to create patient' };
  }
  return { id: made.id, error: null };
}

/**
 * Books or saves the form's appointment; answers the message to show, or null once saved.
 * A new booking tells the patient and, when the doctor has a phone, the doctor.
 */
export async function saveBooking(
  form: BookingFormState,
  context: SaveContext,
): Promise<string | null> {
  const { clinicId, rootClinicId } = context;
  if (!clinicId || !rootClinicId) {
    return 'Still loading clinic info — please wait a moment and try again.';
  }
  const { values, editing } = form;
  const invalid = checkBooking(values, editing !== null);
  if (invalid) return invalid;

  const patient = await resolvePatient(form, rootClinicId);
  if (patient.error || !patient.id) return patient.error ?? 'Failed to create patient';

  const fields = {
    patient_id: patient.id,
    doctor_id: values.doctor_id || null,
    date: values.date,
    time: values.time,
    duration_minutes: form.duration,
    status: values.status,
    source: values.source,
    notes: values.notes || null,
  };
  const written = editing
    ? await updateAppointment(editing.id, fields)
    : await insertAppointment({ ...fields, clinic_id: clinicId });
  if (written.error) return written.error.message;

  if (!editing && values.phone) {
    void sendNotification(
      clinicId,
      'appointment_booked',
      values.phone,
      bookedMessage(values, context.clinic),
    );
    const doctor = context.doctors.find((d) => d.id === values.doctor_id);
    if (doctor?.phone) {
      void sendNotification(
        clinicId,
        'doctor_appointment_alert',
        doctor.phone,
        doctorAlertMessage(values, doctor, context.clinic),
      );
    }
  }
  return null;
}
