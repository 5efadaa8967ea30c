-- A day's appointments in time order come straight from this index, with neither a read of the
-- table nor a sort: the calendar's day list and the booking page's taken slots. It serves every
-- read the clinic-and-date index served, which it replaces; rows of one date that a read leaves
-- tied now come in time order.
DROP INDEX "appointments_clinic_id_date_idx";
CREATE INDEX "appointments_clinic_id_date_time_idx" ON "appointments" ("clinic_id", "date", "time");

-- The patient's name and phone beside their id and clinic: the lists that show appointments and
-- invoices with their patient find both here, without reading the patient's row.
CREATE INDEX "patients_id_clinic_id_name_phone_idx" ON "patients" ("id", "clinic_id", "name", "phone");
