-- A day's appointments in time order come straight from this index, with neither a read of the
-- table nor a sort: the calendar's day list and the booking page's taken slots. It serves every
-- read the clinic-and-date index served, which it replaces; rows of one date that a read leaves
-- tied now come in time order.
--
-- Where two indexes serve a read equally well, SQLite takes the one made last. The indexes made
-- after the replaced one are made again after its successor, so that each read still takes the
-- index it took (a patient's appointments their patient's index, not a walk of the clinic's).
DROP INDEX "appointments_clinic_id_date_idx";
DROP INDEX "appointments_patient_id_date_idx";
DROP INDEX "appointments_clinic_id_status_idx";
DROP INDEX "appointments_clinic_id_created_at_idx";
DROP INDEX "appointments_doctor_id_idx";
DROP INDEX "appointments_date_idx";
CREATE INDEX "appointments_clinic_id_date_time_idx" ON "appointments" ("clinic_id", "date", "time");
CREATE INDEX "appointments_patient_id_date_idx" ON "appointments" ("patient_id", "date" DESC);
CREATE INDEX "appointments_clinic_id_status_idx" ON "appointments" ("clinic_id", "status");
CREATE INDEX "appointments_clinic_id_created_at_idx" ON "appointments" ("clinic_id", "created_at");
CREATE INDEX "appointments_doctor_id_idx" ON "appointments" ("doctor_id");
CREATE INDEX "appointments_date_idx" ON "appointments" ("date");

-- The patient's name and phone beside their id and clinic: the lists that show appointments and
-- invoices with their patient find both here, without reading the patient's row.
CREATE INDEX "patients_id_clinic_id_name_phone_idx" ON "patients" ("id", "clinic_id", "name", "phone");
