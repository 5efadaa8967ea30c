-- Offers and privilege coupons, inventory, lab orders, reports and support.
-- Conventions: ids are random v4 uuids in lower case and created_at the insert instant in UTC
-- (YYYY-MM-DDTHH:MM:SS.mmmZ); the declared types are the schema's own (uuid, text, integer,
-- numeric, boolean, json, date, time, timestamptz), which the catalog reads back; booleans are
-- stored as 0/1 and json as its text.

CREATE TABLE "offers" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "name" text NOT NULL,
  "discount_type" text,
  "percent_off" numeric,
  "fixed_amount" numeric,
  "valid_from" date,
  "valid_to" date,
  "code" text,
  "min_bill" numeric,
  "active" boolean NOT NULL DEFAULT 1,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  CONSTRAINT "offers_active_check" CHECK ("active" IN (0, 1))
);
CREATE INDEX "offers_clinic_id_created_at_idx" ON "offers" ("clinic_id", "created_at");

CREATE TABLE "offer_campaigns" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "name" text NOT NULL,
  "description" text,
  "valid_until" timestamptz,
  "is_active" boolean NOT NULL DEFAULT 1,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  CONSTRAINT "offer_campaigns_is_active_check" CHECK ("is_active" IN (0, 1))
);
CREATE INDEX "offer_campaigns_clinic_id_created_at_idx" ON "offer_campaigns" ("clinic_id", "created_at");

CREATE TABLE "offer_campaign_items" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "campaign_id" uuid NOT NULL REFERENCES "offer_campaigns" ("id") ON DELETE CASCADE,
  "label" text NOT NULL,
  "sort_order" integer NOT NULL DEFAULT 0,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE INDEX "offer_campaign_items_campaign_id_sort_order_idx" ON "offer_campaign_items" ("campaign_id", "sort_order");

CREATE TABLE "privilege_coupons" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "campaign_id" uuid NOT NULL REFERENCES "offer_campaigns" ("id") ON DELETE CASCADE,
  "code" text NOT NULL,
  "valid_until" timestamptz,
  "is_used" boolean NOT NULL DEFAULT 0,
  "used_by_name" text,
  "used_by_phone" text,
  "used_at" timestamptz,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  UNIQUE ("campaign_id", "code"),
  CONSTRAINT "privilege_coupons_is_used_check" CHECK ("is_used" IN (0, 1))
);
CREATE INDEX "privilege_coupons_clinic_id_created_at_idx" ON "privilege_coupons" ("clinic_id", "created_at");
CREATE TRIGGER "privilege_coupons_clinic_insert" BEFORE INSERT ON "privilege_coupons"
WHEN EXISTS (SELECT 1 FROM "offer_campaigns" WHERE "id" = NEW."campaign_id" AND "clinic_id" IS NOT NEW."clinic_id")
BEGIN SELECT RAISE(ABORT, 'new row violates check constraint "privilege_coupons_clinic_id_check"'); END;
CREATE TRIGGER "privilege_coupons_clinic_update" BEFORE UPDATE OF "campaign_id", "clinic_id" ON "privilege_coupons"
WHEN EXISTS (SELECT 1 FROM "offer_campaigns" WHERE "id" = NEW."campaign_id" AND "clinic_id" IS NOT NEW."clinic_id")
BEGIN SELECT RAISE(ABORT, 'new row violates check constraint "privilege_coupons_clinic_id_check"'); END;

CREATE TABLE "inventory_items" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "kind" text NOT NULL,
  "name" text NOT NULL,
  "category" text,
  "unit" text,
  "quantity" numeric NOT NULL DEFAULT 0,
  "reorder_level" numeric NOT NULL DEFAULT 0,
  "price_per_unit" numeric NOT NULL DEFAULT 0,
  "batch_no" text,
  "expiry_date" date,
  "vendor_id" uuid REFERENCES "vendors" ("id") ON DELETE SET NULL,
  "generic_name" text,
  "strength" text,
  "form" text,
  "dispensing_unit" text,
  "units_per_pack" numeric,
  "pack_unit" text,
  "schedule" text,
  "updated_at" timestamptz,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  CONSTRAINT "inventory_items_quantity_check" CHECK ("quantity" >= 0)
);
CREATE INDEX "inventory_items_clinic_id_created_at_idx" ON "inventory_items" ("clinic_id", "created_at");
CREATE INDEX "inventory_items_vendor_id_idx" ON "inventory_items" ("vendor_id");

CREATE TABLE "inventory_movements" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "item_id" uuid,
  "item_name" text NOT NULL,
  "change_type" text NOT NULL,
  "quantity_delta" numeric NOT NULL,
  "note" text,
  "patient_id" uuid REFERENCES "patients" ("id") ON DELETE SET NULL,
  "patient_name" text,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE INDEX "inventory_movements_item_id_created_at_idx" ON "inventory_movements" ("item_id", "created_at");
CREATE INDEX "inventory_movements_clinic_id_created_at_idx" ON "inventory_movements" ("clinic_id", "created_at");
CREATE INDEX "inventory_movements_patient_id_idx" ON "inventory_movements" ("patient_id");

CREATE TABLE "lab_orders" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "patient_id" uuid NOT NULL REFERENCES "patients" ("id") ON DELETE CASCADE,
  "case_paper_id" uuid REFERENCES "case_papers" ("id") ON DELETE SET NULL,
  "lab_name" text NOT NULL,
  "work_type" text,
  "teeth_nos" text,
  "shade" text,
  "due_date" date,
  "cost" numeric NOT NULL DEFAULT 0,
  "notes" text,
  "status" text NOT NULL DEFAULT 'sent',
  "received_at" timestamptz,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE INDEX "lab_orders_clinic_id_created_at_idx" ON "lab_orders" ("clinic_id", "created_at" DESC);
CREATE INDEX "lab_orders_patient_id_case_paper_id_created_at_idx" ON "lab_orders" ("patient_id", "case_paper_id", "created_at");
CREATE INDEX "lab_orders_case_paper_id_idx" ON "lab_orders" ("case_paper_id");

CREATE TABLE "lab_partners" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "name" text NOT NULL,
  "contact" text,
  "email" text,
  "address" text,
  "status" text NOT NULL DEFAULT 'active',
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE INDEX "lab_partners_clinic_id_created_at_idx" ON "lab_partners" ("clinic_id", "created_at");

CREATE TABLE "generated_reports" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "report_type" text NOT NULL,
  "report_name" text NOT NULL,
  "category" text NOT NULL,
  "period_from" date,
  "period_to" date,
  "generated_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  "generated_by" text,
  "download_count" integer NOT NULL DEFAULT 0,
  "storage_path" text NOT NULL,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE INDEX "generated_reports_clinic_id_generated_at_idx" ON "generated_reports" ("clinic_id", "generated_at" DESC);
CREATE INDEX "generated_reports_clinic_id_created_at_idx" ON "generated_reports" ("clinic_id", "created_at");

CREATE TABLE "support_tickets" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "subject" text NOT NULL,
  "category" text,
  "priority" text DEFAULT 'normal',
  "description" text NOT NULL,
  "submitted_by" text,
  "status" text NOT NULL DEFAULT 'open',
  "updated_at" timestamptz,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE INDEX "support_tickets_clinic_id_created_at_idx" ON "support_tickets" ("clinic_id", "created_at");

CREATE TABLE "feature_requests" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "title" text NOT NULL,
  "description" text,
  "submitted_by" text,
  "status" text NOT NULL DEFAULT 'submitted',
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE INDEX "feature_requests_clinic_id_created_at_idx" ON "feature_requests" ("clinic_id", "created_at");

CREATE TABLE "clinic_feedback" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "rating" integer NOT NULL,
  "comment" text,
  "submitted_by" text,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  CONSTRAINT "clinic_feedback_rating_check" CHECK ("rating" BETWEEN 1 AND 5)
);
CREATE INDEX "clinic_feedback_clinic_id_created_at_idx" ON "clinic_feedback" ("clinic_id", "created_at");
