-- Staff, their module rights and attendance; notification switches and the message log.
-- Conventions: ids are random v4 uuids in lower case and created_at the insert instant in UTC
-- (YYYY-MM-DDTHH:MM:SS.mmmZ); the declared types are the schema's own (uuid, text, integer,
-- numeric, boolean, json, date, time, timestamptz), which the catalog reads back; booleans are
-- stored as 0/1 and json as its text.

CREATE TABLE "staff" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "user_id" uuid REFERENCES "users" ("id") ON DELETE RESTRICT,
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "name" text NOT NULL,
  "role" text NOT NULL,
  "email" text,
  "phone" text,
  "username" text,
  "is_active" boolean NOT NULL DEFAULT 1,
  "photo_url" text,
  "signature_url" text,
  "joined_on" date,
  "monthly_salary" numeric,
  "salary_pay_day" integer,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  UNIQUE ("user_id", "clinic_id"),
  CONSTRAINT "staff_role_check" CHECK ("role" IN ('admin', 'in_house_doctor', 'associate', 'consultant', 'doctor', 'receptionist', 'assistant')),
  CONSTRAINT "staff_is_active_check" CHECK ("is_active" IN (0, 1)),
  CONSTRAINT "staff_monthly_salary_check" CHECK ("monthly_salary" >= 0),
  CONSTRAINT "staff_salary_pay_day_check" CHECK ("salary_pay_day" BETWEEN 1 AND 31)
);
CREATE INDEX "staff_clinic_id_created_at_idx" ON "staff" ("clinic_id", "created_at");
-- A staff row carries its login's membership of the clinic with it.
CREATE TRIGGER "staff_delete_membership" AFTER DELETE ON "staff"
WHEN OLD."user_id" IS NOT NULL
BEGIN
  DELETE FROM "clinic_members" WHERE "clinic_id" = OLD."clinic_id" AND "user_id" = OLD."user_id";
END;

CREATE TABLE "staff_permissions" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "staff_id" uuid NOT NULL REFERENCES "staff" ("id") ON DELETE CASCADE,
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "module" text NOT NULL,
  "can_read" boolean NOT NULL DEFAULT 0,
  "can_write" boolean NOT NULL DEFAULT 0,
  "can_edit" boolean NOT NULL DEFAULT 0,
  "can_delete" boolean NOT NULL DEFAULT 0,
  "updated_at" timestamptz,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  UNIQUE ("staff_id", "module"),
  CONSTRAINT "staff_permissions_module_check" CHECK ("module" IN ('dashboard', 'appointments', 'patients', 'doctors', 'finance', 'vendors', 'inventory', 'inbox', 'reports', 'marketing', 'staff', 'lab', 'settings', 'consent_forms', 'verification')),
  CONSTRAINT "staff_permissions_can_read_check" CHECK ("can_read" IN (0, 1)),
  CONSTRAINT "staff_permissions_can_write_check" CHECK ("can_write" IN (0, 1)),
  CONSTRAINT "staff_permissions_can_edit_check" CHECK ("can_edit" IN (0, 1)),
  CONSTRAINT "staff_permissions_can_delete_check" CHECK ("can_delete" IN (0, 1))
);
CREATE INDEX "staff_permissions_clinic_id_created_at_idx" ON "staff_permissions" ("clinic_id", "created_at");
CREATE TRIGGER "staff_permissions_clinic_insert" BEFORE INSERT ON "staff_permissions"
WHEN EXISTS (SELECT 1 FROM "staff" WHERE "id" = NEW."staff_id" AND "clinic_id" IS NOT NEW."clinic_id")
BEGIN SELECT RAISE(ABORT, 'new row violates check constraint "staff_permissions_clinic_id_check"'); END;
CREATE TRIGGER "staff_permissions_clinic_update" BEFORE UPDATE OF "staff_id", "clinic_id" ON "staff_permissions"
WHEN EXISTS (SELECT 1 FROM "staff" WHERE "id" = NEW."staff_id" AND "clinic_id" IS NOT NEW."clinic_id")
BEGIN SELECT RAISE(ABORT, 'new row violates check constraint "staff_permissions_clinic_id_check"'); END;

CREATE TABLE "attendance" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "staff_id" uuid NOT NULL REFERENCES "staff" ("id") ON DELETE CASCADE,
  "date" date NOT NULL,
  "clock_in_at" timestamptz,
  "clock_out_at" timestamptz,
  "clock_in_lat" numeric,
  "clock_in_lng" numeric,
  "clock_in_distance_meters" numeric,
  "status" text DEFAULT 'present',
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  UNIQUE ("staff_id", "date")
);

CREATE TABLE "notification_preferences" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "event_key" text NOT NULL,
  "whatsapp_enabled" boolean NOT NULL DEFAULT 1,
  "email_enabled" boolean NOT NULL DEFAULT 0,
  "updated_at" timestamptz DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  UNIQUE ("clinic_id", "event_key"),
  CONSTRAINT "notification_preferences_whatsapp_enabled_check" CHECK ("whatsapp_enabled" IN (0, 1)),
  CONSTRAINT "notification_preferences_email_enabled_check" CHECK ("email_enabled" IN (0, 1))
);
CREATE INDEX "notification_preferences_clinic_id_created_at_idx" ON "notification_preferences" ("clinic_id", "created_at");

CREATE TABLE "message_logs" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "channel" text NOT NULL DEFAULT 'whatsapp',
  "event_key" text NOT NULL,
  "recipient" text NOT NULL,
  "status" text NOT NULL,
  "cost" numeric,
  "error_message" text,
  "variables" json,
  "provider_message_id" text,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE INDEX "message_logs_clinic_id_created_at_idx" ON "message_logs" ("clinic_id", "created_at" DESC);
