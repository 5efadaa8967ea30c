-- Patients, their case papers, prescriptions and files, doctors and appointments.
-- Conventions: ids are random v4 uuids in lower case and created_at the insert instant in UTC
-- (YYYY-MM-DDTHH:MM:SS.mmmZ); the declared types are the schema's own (uuid, text, integer,
-- numeric, boolean, json, date, time, timestamptz), which the catalog reads back; booleans are
-- stored as 0/1 and json as its text.

CREATE TABLE "patients" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "name" text NOT NULL,
  "phone" text,
  "age" integer,
  "gender" text,
  "date_of_birth" date,
  "address" text,
  "city" text,
  "treatment" text,
  "blood_group" text,
  "allergies" text,
  "referred_by" text,
  "medical_history" text,
  "notes" text,
  "patient_code" text,
  "registered_at" timestamptz,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE INDEX "patients_clinic_id_created_at_id_idx" ON "patients" ("clinic_id", "created_at" DESC, "id");
CREATE INDEX "patients_clinic_id_phone_idx" ON "patients" ("clinic_id", "phone");

CREATE TABLE "case_papers" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "patient_id" uuid NOT NULL REFERENCES "patients" ("id") ON DELETE CASCADE,
  "visit_number" integer,
  "status" text NOT NULL DEFAULT 'in_progress',
  "doctor_name" text,
  "chief_complaints" json DEFAULT '[]',
  "medical_history" json DEFAULT '[]',
  "dental_history" json DEFAULT '[]',
  "allergies" json DEFAULT '[]',
  "dental_chart" json DEFAULT '{}',
  "soft_tissue" json DEFAULT '{}',
  "tmj" json DEFAULT '{}',
  "clinical_notes" text,
  "next_visit" text DEFAULT 'Not specified',
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  "updated_at" timestamptz
);
CREATE INDEX "case_papers_patient_id_visit_number_idx" ON "case_papers" ("patient_id", "visit_number" DESC);
CREATE INDEX "case_papers_clinic_id_created_at_idx" ON "case_papers" ("clinic_id", "created_at");

CREATE TABLE "doctors" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "user_id" uuid REFERENCES "users" ("id") ON DELETE SET NULL,
  "name" text NOT NULL,
  "specialization" text,
  "qualification" text,
  "registration_number" text,
  "experience_years" integer,
  "bio" text,
  "gender" text,
  "phone" text,
  "email" text,
  "photo_url" text,
  "signature_url" text,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE INDEX "doctors_clinic_id_created_at_idx" ON "doctors" ("clinic_id", "created_at");
CREATE INDEX "doctors_user_id_idx" ON "doctors" ("user_id");

CREATE TABLE "appointments" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "patient_id" uuid NOT NULL REFERENCES "patients" ("id") ON DELETE CASCADE,
  "doctor_id" uuid REFERENCES "doctors" ("id") ON DELETE SET NULL,
  "date" date NOT NULL,
  "time" time,
  "duration_minutes" integer,
  "status" text NOT NULL DEFAULT 'pending',
  "source" text,
  "notes" text,
  "cancellation_reason" text,
  "checked_in_at" timestamptz,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE INDEX "appointments_clinic_id_date_idx" ON "appointments" ("clinic_id", "date");
CREATE INDEX "appointments_patient_id_date_idx" ON "appointments" ("patient_id", "date" DESC);
CREATE INDEX "appointments_clinic_id_status_idx" ON "appointments" ("clinic_id", "status");
CREATE INDEX "appointments_clinic_id_created_at_idx" ON "appointments" ("clinic_id", "created_at");
CREATE INDEX "appointments_doctor_id_idx" ON "appointments" ("doctor_id");

CREATE TABLE "prescriptions" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "patient_id" uuid NOT NULL REFERENCES "patients" ("id") ON DELETE CASCADE,
  "case_paper_id" uuid REFERENCES "case_papers" ("id") ON DELETE SET NULL,
  "appointment_id" uuid REFERENCES "appointments" ("id") ON DELETE SET NULL,
  "doctor_id" uuid REFERENCES "doctors" ("id") ON DELETE SET NULL,
  "chief_complaint" text,
  "diagnosis" text,
  "advice" text,
  "follow_up_date" date,
  "general_instructions" text,
  "medications" json DEFAULT '[]',
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE INDEX "prescriptions_case_paper_id_created_at_idx" ON "prescriptions" ("case_paper_id", "created_at");
CREATE INDEX "prescriptions_patient_id_created_at_idx" ON "prescriptions" ("patient_id", "created_at");
CREATE INDEX "prescriptions_clinic_id_created_at_idx" ON "prescriptions" ("clinic_id", "created_at");
CREATE INDEX "prescriptions_appointment_id_idx" ON "prescriptions" ("appointment_id");
CREATE INDEX "prescriptions_doctor_id_idx" ON "prescriptions" ("doctor_id");

CREATE TABLE "patient_xrays" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "patient_id" uuid NOT NULL REFERENCES "patients" ("id") ON DELETE CASCADE,
  "case_paper_id" uuid REFERENCES "case_papers" ("id") ON DELETE SET NULL,
  "file_url" text NOT NULL,
  "file_name" text,
  "file_type" text,
  "category" text,
  "label" text,
  "notes" text,
  "uploaded_at" timestamptz,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE INDEX "patient_xrays_patient_id_case_paper_id_uploaded_at_idx" ON "patient_xrays" ("patient_id", "case_paper_id", "uploaded_at");
CREATE INDEX "patient_xrays_case_paper_id_idx" ON "patient_xrays" ("case_paper_id");

CREATE TABLE "patient_documents" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "patient_id" uuid NOT NULL REFERENCES "patients" ("id") ON DELETE CASCADE,
  "file_url" text NOT NULL,
  "file_name" text,
  "file_type" text,
  "label" text,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE INDEX "patient_documents_patient_id_idx" ON "patient_documents" ("patient_id");

CREATE TABLE "treatments" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "appointment_id" uuid NOT NULL REFERENCES "appointments" ("id") ON DELETE CASCADE,
  "procedure_name" text,
  "procedure_price" numeric,
  "notes" text,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE INDEX "treatments_appointment_id_idx" ON "treatments" ("appointment_id");

CREATE TABLE "public_bookings" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "appointment_id" uuid NOT NULL REFERENCES "appointments" ("id") ON DELETE CASCADE,
  "phone" text NOT NULL,
  "client_address" text,
  "sent" json NOT NULL DEFAULT '[]',
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE INDEX "public_bookings_clinic_id_phone_created_at_idx" ON "public_bookings" ("clinic_id", "phone", "created_at");
CREATE INDEX "public_bookings_client_address_created_at_idx" ON "public_bookings" ("client_address", "created_at");
CREATE INDEX "public_bookings_appointment_id_idx" ON "public_bookings" ("appointment_id");
