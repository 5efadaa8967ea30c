-- A spend paid out of the petty-cash drawer is also a cash expense of the cash book: the server
-- writes its ledger row when the spend is stored, keeps it in step when the spend changes, and
-- the row goes with the spend (the link column cascades).
ALTER TABLE "ledger_entries" ADD COLUMN "petty_cash_entry_id" uuid REFERENCES "petty_cash_entries" ("id") ON DELETE CASCADE;
CREATE INDEX "ledger_entries_petty_cash_entry_id_idx" ON "ledger_entries" ("petty_cash_entry_id");

CREATE TRIGGER "petty_cash_spend_ledger_insert" AFTER INSERT ON "petty_cash_entries"
WHEN NEW."kind" = 'spend'
BEGIN
  INSERT INTO "ledger_entries" ("clinic_id", "entry_date", "entity_type", "entity_name",
    "description", "category", "amount", "direction", "payment_method", "petty_cash_entry_id")
  VALUES (NEW."clinic_id", NEW."entry_date", 'expense', 'Petty cash', NEW."what_for",
    NEW."category", NEW."amount", 'out', 'Cash', NEW."id");
END;

CREATE TRIGGER "petty_cash_spend_ledger_update" AFTER UPDATE ON "petty_cash_entries"
BEGIN
  DELETE FROM "ledger_entries" WHERE "petty_cash_entry_id" = NEW."id" AND NEW."kind" <> 'spend';
  UPDATE "ledger_entries" SET "clinic_id" = NEW."clinic_id", "entry_date" = NEW."entry_date",
    "description" = NEW."what_for", "category" = NEW."category", "amount" = NEW."amount"
  WHERE "petty_cash_entry_id" = NEW."id";
  INSERT INTO "ledger_entries" ("clinic_id", "entry_date", "entity_type", "entity_name",
    "description", "category", "amount", "direction", "payment_method", "petty_cash_entry_id")
  SELECT NEW."clinic_id", NEW."entry_date", 'expense', 'Petty cash', NEW."what_for",
    NEW."category", NEW."amount", 'out', 'Cash', NEW."id"
  WHERE NEW."kind" = 'spend'
    AND NOT EXISTS (SELECT 1 FROM "ledger_entries" WHERE "petty_cash_entry_id" = NEW."id");
END;
