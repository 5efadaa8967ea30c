-- Each clinic's settings row, price lists and the clinical master lists.
-- Conventions: ids are random v4 uuids in lower case and created_at the insert instant in UTC
-- (YYYY-MM-DDTHH:MM:SS.mmmZ); the declared types are the schema's own (uuid, text, integer,
-- numeric, boolean, json, date, time, timestamptz), which the catalog reads back; booleans are
-- stored as 0/1 and json as its text.

CREATE TABLE "clinic_settings" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL UNIQUE REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "owner_id" uuid REFERENCES "users" ("id") ON DELETE RESTRICT,
  "clinic_name" text,
  "tagline" text,
  "email" text,
  "phone" text,
  "booking_alert_phone" text,
  "address" text,
  "country" text,
  "chairs" integer,
  "specialization" text,
  "doctor_full_name" text,
  "doctor_specialty" text,
  "primary_color" text,
  "secondary_color" text,
  "text_primary_color" text,
  "text_secondary_color" text,
  "accent_color" text,
  "logo_url" text,
  "favicon_url" text,
  "license_number" text,
  "license_authority" text,
  "license_expiry" date,
  "gst_number" text,
  "gst_cgst_percent" numeric,
  "gst_sgst_percent" numeric,
  "location_link" text,
  "location_lat" numeric,
  "location_lng" numeric,
  "location_radius_meters" numeric,
  "operating_hours" json,
  "letterhead_url" text,
  "signature_url" text,
  "footer_text" text,
  "terms_text" text,
  "consent_text" text,
  "invoice_layout" text,
  "prescription_layout" text,
  "show_tagline" boolean,
  "show_address" boolean,
  "show_phone" boolean,
  "show_license" boolean,
  "show_gst" boolean,
  "show_signature" boolean,
  "show_footer" boolean,
  "show_discount" boolean,
  "master_password_hash" text,
  "master_password_set" boolean NOT NULL DEFAULT 0,
  "recovery_phone" text,
  "recovery_phone_verified" boolean NOT NULL DEFAULT 0,
  "recovery_email" text,
  "recovery_email_verified" boolean NOT NULL DEFAULT 0,
  "onboarding_dismissed" boolean NOT NULL DEFAULT 0,
  "whatsapp_mode" text,
  "whatsapp_own_number" text,
  "whatsapp_own_requested" boolean NOT NULL DEFAULT 0,
  "whatsapp_send_from_own_number" boolean NOT NULL DEFAULT 0,
  "whatsapp_own_business_name" text,
  "whatsapp_own_notes" text,
  "google_review_link" text,
  "updated_at" timestamptz,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  CONSTRAINT "clinic_settings_chairs_check" CHECK ("chairs" >= 1),
  CONSTRAINT "clinic_settings_show_tagline_check" CHECK ("show_tagline" IN (0, 1)),
  CONSTRAINT "clinic_settings_show_address_check" CHECK ("show_address" IN (0, 1)),
  CONSTRAINT "clinic_settings_show_phone_check" CHECK ("show_phone" IN (0, 1)),
  CONSTRAINT "clinic_settings_show_license_check" CHECK ("show_license" IN (0, 1)),
  CONSTRAINT "clinic_settings_show_gst_check" CHECK ("show_gst" IN (0, 1)),
  CONSTRAINT "clinic_settings_show_signature_check" CHECK ("show_signature" IN (0, 1)),
  CONSTRAINT "clinic_settings_show_footer_check" CHECK ("show_footer" IN (0, 1)),
  CONSTRAINT "clinic_settings_show_discount_check" CHECK ("show_discount" IN (0, 1)),
  CONSTRAINT "clinic_settings_master_password_set_check" CHECK ("master_password_set" IN (0, 1)),
  CONSTRAINT "clinic_settings_recovery_phone_verified_check" CHECK ("recovery_phone_verified" IN (0, 1)),
  CONSTRAINT "clinic_settings_recovery_email_verified_check" CHECK ("recovery_email_verified" IN (0, 1)),
  CONSTRAINT "clinic_settings_onboarding_dismissed_check" CHECK ("onboarding_dismissed" IN (0, 1)),
  CONSTRAINT "clinic_settings_whatsapp_own_requested_check" CHECK ("whatsapp_own_requested" IN (0, 1)),
  CONSTRAINT "clinic_settings_whatsapp_send_from_own_number_check" CHECK ("whatsapp_send_from_own_number" IN (0, 1)),
  CONSTRAINT "clinic_settings_google_review_link_check" CHECK (("google_review_link" GLOB 'http://?*' OR "google_review_link" GLOB 'https://?*') AND instr("google_review_link", ' ') = 0 AND instr("google_review_link", char(9)) = 0 AND instr("google_review_link", char(10)) = 0 AND instr("google_review_link", char(13)) = 0)
);
CREATE INDEX "clinic_settings_clinic_id_created_at_idx" ON "clinic_settings" ("clinic_id", "created_at");
CREATE INDEX "clinic_settings_owner_id_idx" ON "clinic_settings" ("owner_id");

CREATE TABLE "procedures" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "name" text NOT NULL,
  "price" numeric NOT NULL DEFAULT 0,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE INDEX "procedures_clinic_id_name_idx" ON "procedures" ("clinic_id", "name");
CREATE INDEX "procedures_clinic_id_created_at_idx" ON "procedures" ("clinic_id", "created_at");

CREATE TABLE "medication_pricing" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "name" text NOT NULL,
  "category" text,
  "dosage" text,
  "duration" text,
  "default_qty" integer,
  "price" numeric,
  "notes" text,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE INDEX "medication_pricing_clinic_id_name_idx" ON "medication_pricing" ("clinic_id", "name");
CREATE INDEX "medication_pricing_clinic_id_created_at_idx" ON "medication_pricing" ("clinic_id", "created_at");

CREATE TABLE "prescription_sets" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "name" text NOT NULL,
  "items" json DEFAULT '[]',
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE INDEX "prescription_sets_clinic_id_created_at_idx" ON "prescription_sets" ("clinic_id", "created_at");

CREATE TABLE "complaints" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "name" text NOT NULL,
  "description" text,
  "category" text,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE INDEX "complaints_clinic_id_lower_name_idx" ON "complaints" ("clinic_id", lower("name"));
CREATE INDEX "complaints_clinic_id_created_at_idx" ON "complaints" ("clinic_id", "created_at");

CREATE TABLE "medical_history_list" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "name" text NOT NULL,
  "description" text,
  "category" text,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE INDEX "medical_history_list_clinic_id_lower_name_idx" ON "medical_history_list" ("clinic_id", lower("name"));
CREATE INDEX "medical_history_list_clinic_id_created_at_idx" ON "medical_history_list" ("clinic_id", "created_at");

CREATE TABLE "advice_list" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "name" text NOT NULL,
  "description" text,
  "category" text,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE INDEX "advice_list_clinic_id_lower_name_idx" ON "advice_list" ("clinic_id", lower("name"));
CREATE INDEX "advice_list_clinic_id_created_at_idx" ON "advice_list" ("clinic_id", "created_at");

CREATE TABLE "on_examination_list" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "name" text NOT NULL,
  "description" text,
  "category" text,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE INDEX "on_examination_list_clinic_id_lower_name_idx" ON "on_examination_list" ("clinic_id", lower("name"));
CREATE INDEX "on_examination_list_clinic_id_created_at_idx" ON "on_examination_list" ("clinic_id", "created_at");

CREATE TABLE "dental_history_list" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "name" text NOT NULL,
  "description" text,
  "category" text,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE INDEX "dental_history_list_clinic_id_lower_name_idx" ON "dental_history_list" ("clinic_id", lower("name"));
CREATE INDEX "dental_history_list_clinic_id_created_at_idx" ON "dental_history_list" ("clinic_id", "created_at");

CREATE TABLE "diagnosis_list" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "name" text NOT NULL,
  "description" text,
  "category" text,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE INDEX "diagnosis_list_clinic_id_lower_name_idx" ON "diagnosis_list" ("clinic_id", lower("name"));
CREATE INDEX "diagnosis_list_clinic_id_created_at_idx" ON "diagnosis_list" ("clinic_id", "created_at");

CREATE TABLE "allergies_list" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "name" text NOT NULL,
  "description" text,
  "category" text,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE INDEX "allergies_list_clinic_id_lower_name_idx" ON "allergies_list" ("clinic_id", lower("name"));
CREATE INDEX "allergies_list_clinic_id_created_at_idx" ON "allergies_list" ("clinic_id", "created_at");

CREATE TABLE "medications_list" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "name" text NOT NULL,
  "description" text,
  "category" text,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE INDEX "medications_list_clinic_id_lower_name_idx" ON "medications_list" ("clinic_id", lower("name"));
CREATE INDEX "medications_list_clinic_id_created_at_idx" ON "medications_list" ("clinic_id", "created_at");
