-- Sign-in accounts, clinics and memberships, and the server's own token, grant and throttle tables.
-- Conventions: ids are random v4 uuids in lower case and created_at the insert instant in UTC
-- (YYYY-MM-DDTHH:MM:SS.mmmZ); the declared types are the schema's own (uuid, text, integer,
-- numeric, boolean, json, date, time, timestamptz), which the catalog reads back; booleans are
-- stored as 0/1 and json as its text.

CREATE TABLE "users" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "email" text NOT NULL COLLATE NOCASE UNIQUE,
  "password_hash" text NOT NULL,
  "user_metadata" json NOT NULL DEFAULT '{}',
  "updated_at" timestamptz,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);

CREATE TABLE "clinics" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "name" text NOT NULL,
  "slug" text UNIQUE,
  "parent_clinic_id" uuid REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "created_by" uuid REFERENCES "users" ("id") ON DELETE RESTRICT,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  CONSTRAINT "clinics_not_own_parent_check" CHECK ("parent_clinic_id" IS NULL OR "parent_clinic_id" <> "id")
);
CREATE INDEX "clinics_parent_clinic_id_idx" ON "clinics" ("parent_clinic_id");
CREATE INDEX "clinics_created_by_idx" ON "clinics" ("created_by");
CREATE TRIGGER "clinics_parent_is_root_insert" BEFORE INSERT ON "clinics"
WHEN NEW."parent_clinic_id" IS NOT NULL AND EXISTS (
  SELECT 1 FROM "clinics" WHERE "id" = NEW."parent_clinic_id" AND "parent_clinic_id" IS NOT NULL)
BEGIN SELECT RAISE(ABORT, 'new row violates check constraint "clinics_parent_clinic_id_check"'); END;
CREATE TRIGGER "clinics_parent_is_root_update" BEFORE UPDATE OF "parent_clinic_id" ON "clinics"
WHEN NEW."parent_clinic_id" IS NOT NULL AND (
  EXISTS (SELECT 1 FROM "clinics" WHERE "id" = NEW."parent_clinic_id" AND "parent_clinic_id" IS NOT NULL)
  OR EXISTS (SELECT 1 FROM "clinics" WHERE "parent_clinic_id" = NEW."id"))
BEGIN SELECT RAISE(ABORT, 'new row violates check constraint "clinics_parent_clinic_id_check"'); END;

CREATE TABLE "clinic_members" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "user_id" uuid NOT NULL REFERENCES "users" ("id") ON DELETE RESTRICT,
  "role" text NOT NULL,
  "is_current" boolean NOT NULL DEFAULT 1,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  UNIQUE ("clinic_id", "user_id"),
  CONSTRAINT "clinic_members_role_check" CHECK ("role" IN ('admin', 'in_house_doctor', 'associate', 'consultant', 'doctor', 'receptionist', 'assistant')),
  CONSTRAINT "clinic_members_is_current_check" CHECK ("is_current" IN (0, 1))
);
CREATE INDEX "clinic_members_user_id_is_current_idx" ON "clinic_members" ("user_id", "is_current");
CREATE INDEX "clinic_members_clinic_id_created_at_idx" ON "clinic_members" ("clinic_id", "created_at");

CREATE TABLE "verification_codes" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "purpose" text NOT NULL,
  "target" text NOT NULL,
  "phone" text,
  "code_hash" text NOT NULL,
  "expires_at" timestamptz NOT NULL,
  "used" boolean NOT NULL DEFAULT 0,
  "attempts" integer NOT NULL DEFAULT 0,
  "clinic_id" uuid REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "user_id" uuid REFERENCES "users" ("id") ON DELETE RESTRICT,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  CONSTRAINT "verification_codes_used_check" CHECK ("used" IN (0, 1))
);
CREATE INDEX "verification_codes_target_purpose_created_at_idx" ON "verification_codes" ("target", "purpose", "created_at");
CREATE INDEX "verification_codes_clinic_id_created_at_idx" ON "verification_codes" ("clinic_id", "created_at");
CREATE INDEX "verification_codes_user_id_idx" ON "verification_codes" ("user_id");

CREATE TABLE "refresh_tokens" (
  "token_hash" text NOT NULL,
  "user_id" uuid NOT NULL REFERENCES "users" ("id") ON DELETE CASCADE,
  "expires_at" timestamptz NOT NULL,
  "used_at" timestamptz,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  PRIMARY KEY ("token_hash")
);
CREATE INDEX "refresh_tokens_user_id_idx" ON "refresh_tokens" ("user_id");

CREATE TABLE "recovery_tokens" (
  "token_hash" text NOT NULL,
  "user_id" uuid NOT NULL REFERENCES "users" ("id") ON DELETE CASCADE,
  "expires_at" timestamptz NOT NULL,
  "used_at" timestamptz,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  PRIMARY KEY ("token_hash")
);
CREATE INDEX "recovery_tokens_user_id_idx" ON "recovery_tokens" ("user_id");

CREATE TABLE "delete_grants" (
  "user_id" uuid NOT NULL REFERENCES "users" ("id") ON DELETE CASCADE,
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "expires_at" timestamptz NOT NULL,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  PRIMARY KEY ("user_id", "clinic_id")
);
CREATE INDEX "delete_grants_clinic_id_idx" ON "delete_grants" ("clinic_id");

CREATE TABLE "password_failures" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "kind" text NOT NULL,
  "at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE INDEX "password_failures_clinic_id_kind_at_idx" ON "password_failures" ("clinic_id", "kind", "at");

CREATE TABLE "rate_events" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "key" text NOT NULL,
  "at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE INDEX "rate_events_key_at_idx" ON "rate_events" ("key", "at");
