-- The patient search walks a clinic's patients newest first and tests name and phone on each;
-- with both in the index SQLite tests them there and reads only the matching rows. It serves
-- every query the (clinic_id, created_at, id) index served, which it replaces.
CREATE INDEX "patients_clinic_id_created_at_id_search_idx" ON "patients" ("clinic_id", "created_at" DESC, "id", "name", "phone");
DROP INDEX "patients_clinic_id_created_at_id_idx";
