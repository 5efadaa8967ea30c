-- A patient payment's cash-book row belongs to the payment: removing the payment removes the
-- row (the link cascades), and deleting an invoice removes the collections booked against it,
-- so every figure that counts money in counts the same payments.
ALTER TABLE "ledger_entries" ADD COLUMN "payment_id" uuid REFERENCES "invoice_payments" ("id") ON DELETE CASCADE;
CREATE INDEX "ledger_entries_payment_id_idx" ON "ledger_entries" ("payment_id");

CREATE TRIGGER "invoice_delete_clears_collections" BEFORE DELETE ON "invoices"
BEGIN
  DELETE FROM "ledger_entries" WHERE "invoice_id" = OLD."id" AND "entity_type" = 'invoice';
END;
