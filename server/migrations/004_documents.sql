-- Consent templates and signing links, and the records of stored files.
-- Conventions: ids are random v4 uuids in lower case and created_at the insert instant in UTC
-- (YYYY-MM-DDTHH:MM:SS.mmmZ); the declared types are the schema's own (uuid, text, integer,
-- numeric, boolean, json, date, time, timestamptz), which the catalog reads back; booleans are
-- stored as 0/1 and json as its text.

CREATE TABLE "consent_templates" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "name" text NOT NULL,
  "content" text,
  "is_active" boolean NOT NULL DEFAULT 1,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  CONSTRAINT "consent_templates_is_active_check" CHECK ("is_active" IN (0, 1))
);
CREATE INDEX "consent_templates_clinic_id_created_at_idx" ON "consent_templates" ("clinic_id", "created_at");

CREATE TABLE "consent_links" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "template_id" uuid REFERENCES "consent_templates" ("id") ON DELETE SET NULL,
  "patient_id" uuid REFERENCES "patients" ("id") ON DELETE CASCADE,
  "token" text NOT NULL UNIQUE,
  "status" text NOT NULL DEFAULT 'pending',
  "expires_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now', '+5 minutes')),
  "signature_name" text,
  "signature_data_url" text,
  "signed_at" timestamptz,
  "signed_template_name" text,
  "signed_content" text,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  CONSTRAINT "consent_links_token_check" CHECK (length("token") = 32 AND "token" NOT GLOB '*[^0-9a-f]*')
);
CREATE INDEX "consent_links_clinic_id_created_at_idx" ON "consent_links" ("clinic_id", "created_at");
CREATE INDEX "consent_links_template_id_idx" ON "consent_links" ("template_id");
CREATE INDEX "consent_links_patient_id_idx" ON "consent_links" ("patient_id");

CREATE TABLE "storage_objects" (
  "bucket" text NOT NULL,
  "path" text NOT NULL,
  "content_type" text NOT NULL,
  "size_bytes" integer NOT NULL,
  "owner_clinic_id" uuid REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "uploaded_by" uuid REFERENCES "users" ("id") ON DELETE RESTRICT,
  "cache_control" text,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  "updated_at" timestamptz,
  PRIMARY KEY ("bucket", "path")
);
CREATE INDEX "storage_objects_owner_clinic_id_idx" ON "storage_objects" ("owner_clinic_id");
CREATE INDEX "storage_objects_uploaded_by_idx" ON "storage_objects" ("uploaded_by");
