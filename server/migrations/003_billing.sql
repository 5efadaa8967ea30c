-- Invoices with their items, discounts and payments, the cash book, vendors and petty cash.
-- Conventions: ids are random v4 uuids in lower case and created_at the insert instant in UTC
-- (YYYY-MM-DDTHH:MM:SS.mmmZ); the declared types are the schema's own (uuid, text, integer,
-- numeric, boolean, json, date, time, timestamptz), which the catalog reads back; booleans are
-- stored as 0/1 and json as its text.

CREATE TABLE "invoices" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "patient_id" uuid NOT NULL REFERENCES "patients" ("id") ON DELETE CASCADE,
  "appointment_id" uuid REFERENCES "appointments" ("id") ON DELETE SET NULL,
  "case_paper_id" uuid REFERENCES "case_papers" ("id") ON DELETE SET NULL,
  "invoice_number" text NOT NULL,
  "treatment_description" text DEFAULT '',
  "description" text,
  "work_done" text,
  "total_amount" numeric NOT NULL DEFAULT 0,
  "paid_amount" numeric NOT NULL DEFAULT 0,
  "discount" numeric NOT NULL DEFAULT 0,
  "discount_type" text,
  "cgst_percent" numeric NOT NULL DEFAULT 0,
  "sgst_percent" numeric NOT NULL DEFAULT 0,
  "status" text NOT NULL DEFAULT 'draft',
  "payment_method" text,
  "finalized_at" timestamptz,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  UNIQUE ("clinic_id", "invoice_number")
);
CREATE INDEX "invoices_clinic_id_created_at_idx" ON "invoices" ("clinic_id", "created_at");
CREATE INDEX "invoices_case_paper_id_created_at_idx" ON "invoices" ("case_paper_id", "created_at");
CREATE INDEX "invoices_patient_id_created_at_idx" ON "invoices" ("patient_id", "created_at");
CREATE INDEX "invoices_appointment_id_idx" ON "invoices" ("appointment_id");

CREATE TABLE "invoice_items" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "invoice_id" uuid NOT NULL REFERENCES "invoices" ("id") ON DELETE CASCADE,
  "description" text NOT NULL,
  "qty" numeric NOT NULL DEFAULT 1,
  "unit_price" numeric NOT NULL DEFAULT 0,
  "item_type" text NOT NULL DEFAULT 'custom',
  "sac_code" text,
  "tooth_no" text,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE INDEX "invoice_items_invoice_id_created_at_idx" ON "invoice_items" ("invoice_id", "created_at");

CREATE TABLE "invoice_discounts" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "invoice_id" uuid NOT NULL REFERENCES "invoices" ("id") ON DELETE CASCADE,
  "amount" numeric,
  "discount_amount" numeric,
  "discount_value" numeric,
  "value" numeric,
  "discount_type" text NOT NULL DEFAULT 'fixed',
  "reason" text,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE INDEX "invoice_discounts_invoice_id_idx" ON "invoice_discounts" ("invoice_id");

CREATE TABLE "invoice_payments" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "invoice_id" uuid NOT NULL REFERENCES "invoices" ("id") ON DELETE CASCADE,
  "amount" numeric NOT NULL,
  "payment_method" text,
  "paid_at" timestamptz,
  "note" text,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  CONSTRAINT "invoice_payments_amount_check" CHECK ("amount" > 0)
);
CREATE INDEX "invoice_payments_invoice_id_paid_at_idx" ON "invoice_payments" ("invoice_id", "paid_at");

CREATE TABLE "ledger_entries" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "entry_date" date,
  "entity_type" text,
  "entity_name" text,
  "description" text,
  "category" text,
  "amount" numeric,
  "direction" text,
  "payment_method" text,
  "notes" text,
  "invoice_id" uuid REFERENCES "invoices" ("id") ON DELETE SET NULL,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE INDEX "ledger_entries_clinic_id_entry_date_idx" ON "ledger_entries" ("clinic_id", "entry_date");
CREATE INDEX "ledger_entries_clinic_id_created_at_idx" ON "ledger_entries" ("clinic_id", "created_at");
CREATE INDEX "ledger_entries_invoice_id_idx" ON "ledger_entries" ("invoice_id");

CREATE TABLE "vendors" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "name" text NOT NULL,
  "category" text DEFAULT 'General',
  "contact_person" text,
  "phone" text,
  "email" text,
  "gst_number" text,
  "address" text,
  "amount_owed" numeric NOT NULL DEFAULT 0,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE INDEX "vendors_clinic_id_lower_name_idx" ON "vendors" ("clinic_id", lower("name"));
CREATE INDEX "vendors_clinic_id_created_at_idx" ON "vendors" ("clinic_id", "created_at");

CREATE TABLE "vendor_transactions" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "vendor_id" uuid NOT NULL REFERENCES "vendors" ("id") ON DELETE CASCADE,
  "direction" text NOT NULL,
  "amount" numeric NOT NULL,
  "description" text,
  "entry_date" date,
  "source" text NOT NULL DEFAULT 'manual',
  "source_id" text,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  CONSTRAINT "vendor_transactions_direction_check" CHECK ("direction" IN ('bill', 'payment')),
  CONSTRAINT "vendor_transactions_amount_check" CHECK ("amount" > 0)
);
CREATE INDEX "vendor_transactions_clinic_id_created_at_idx" ON "vendor_transactions" ("clinic_id", "created_at");
CREATE INDEX "vendor_transactions_vendor_id_idx" ON "vendor_transactions" ("vendor_id");

CREATE TABLE "petty_cash_entries" (
  "id" uuid PRIMARY KEY NOT NULL DEFAULT (lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))),
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "kind" text NOT NULL,
  "what_for" text NOT NULL,
  "category" text,
  "direction" text NOT NULL,
  "amount" numeric NOT NULL,
  "entry_date" date NOT NULL,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  CONSTRAINT "petty_cash_entries_amount_check" CHECK ("amount" >= 0)
);
CREATE INDEX "petty_cash_entries_clinic_id_created_at_idx" ON "petty_cash_entries" ("clinic_id", "created_at");
